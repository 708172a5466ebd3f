// Shared timing helper: median of several runs after one warm-up, in milliseconds.
export function median(fn, runs = 5) {
  fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  return times.sort((a, b) => a - b)[Math.floor(runs / 2)];
}

export async function medianAsync(fn, runs = 5) {
  await fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    await fn();
    times.push(performance.now() - t);
  }
  return times.sort((a, b) => a - b)[Math.floor(runs / 2)];
}

export const report = (name, ms, floorName, floorMs) =>
  console.log(`${name}: ${ms.toFixed(1)} ms` + (floorName ? `   native floor (${floorName}): ${floorMs.toFixed(1)} ms   ratio ${(ms / floorMs).toFixed(1)}x` : ''));
