// How a process's memory moves over a long run, told apart from its garbage collector's swing. The page
// climbs between the engine's full collections and drops back at each (in the soak by about 60 MiB, every
// few minutes), so two single readings differ by wherever in that swing each fell. The lowest readings show
// what no collection gives back: the lowest of the last third against the lowest of the first is growth;
// the highest against the highest is the swing's top moving. The first minute is left out: the engine
// compiles the page's code and fills its caches once.
export const WARM_UP_SECONDS = 60;

export const growthPercent = (from, to) => (from && to ? Math.round(((to - from) / from) * 1000) / 10 : null);

/**
 * samples: [{ atSecond, ... }] in order; figure(sample) → MiB or null.
 * → { byThird: [{ lowest, highest, mean }] (after the warm-up), growthPercent, peakGrowthPercent }
 */
export function memoryTrend(samples, figure) {
  const values = samples.filter((s) => s.atSecond > WARM_UP_SECONDS).map(figure).filter((v) => v != null);
  const byThird = [0, 1, 2].map((third) => {
    const part = values.slice(Math.floor((third * values.length) / 3), Math.floor(((third + 1) * values.length) / 3));
    if (!part.length) return null;
    const mean = Math.round(part.reduce((sum, v) => sum + v, 0) / part.length);
    return { lowest: Math.min(...part), highest: Math.max(...part), mean };
  });
  const [first, , last] = byThird;
  return {
    byThird,
    growthPercent: growthPercent(first?.lowest, last?.lowest),
    peakGrowthPercent: growthPercent(first?.highest, last?.highest),
  };
}
