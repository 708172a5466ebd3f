// Measuring the page from inside the window: a sampler of event-loop delay and frame gaps, and the
// summary of a list of times. Shared by the window benchmarks (round trip, Mining screen, 800-input send).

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

// Under Xvfb WebKit's default (DMA-BUF) renderer paints nothing and runs no animation frames; the
// shared-memory renderer does, so frame gaps can be measured.
export const PAINTING_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
