// What the benchmarks in the real window measure in the page: timer lateness and frame gaps.

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const round = (x) => Math.round(x * 1000) / 1000;
// The page's clock ticks in whole milliseconds, so the mean (over the whole run) is the finer figure.
export const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = sorted.reduce((sum, x) => sum + x, 0) / sorted.length;
  return {
    n: sorted.length, mean: round(mean), median: round(quantile(sorted, 0.5)),
    p99: round(quantile(sorted, 0.99)), max: round(sorted.at(-1)),
  };
};

// In the page: samples setTimeout(0) lateness (nested timers are clamped to 4 ms by the HTML rules) and
// requestAnimationFrame gaps until `until` settles.
export const SAMPLE_LOOP = `
  const sample = (until) => new Promise((resolve) => {
    const timeouts = [];
    const frames = [];
    let settled = false;
    until.finally(() => (settled = true));
    let asked = performance.now();
    const tick = () => {
      const now = performance.now();
      timeouts.push(now - asked);
      if (settled) return resolve({ timeouts, frames });
      asked = performance.now();
      setTimeout(tick, 0);
    };
    let lastFrame = null;
    const frame = (now) => {
      if (lastFrame !== null) frames.push(now - lastFrame);
      lastFrame = now;
      if (!settled) requestAnimationFrame(frame);
    };
    setTimeout(tick, 0);
    requestAnimationFrame(frame);
  });`;

