// A small time-series chart on a canvas: the values of up to `spanMs` as a filled line over a time
// axis and a value axis, with the current value and the peak written above it. The time axis always
// spans `spanMs` back from the newest sample ("now", the right edge), the span its title names, so a
// chart right after start shows its few samples at the right end. Low-level: imports nothing.

const LINE = '#34d6c6';
const FILL_TOP = 'rgba(52,214,198,.28)';
const FILL_BOTTOM = 'rgba(52,214,198,0)';
const GRID = 'rgba(120,150,175,.14)';
const LABEL = '#93a4b6';
const AXIS = '#63768a';
const FONT = '600 12px Inter, "Segoe UI", Roboto, sans-serif';
const AXIS_FONT = '11px Inter, "Segoe UI", Roboto, sans-serif';

const HEADER = 22; // the "Now" and "Peak" line
const TIME_AXIS = 18; // the time labels under the plot
const TIME_STEPS_S = [5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600];
const MAX_TIME_TICKS = 6;

/**
 * The value axis top for a peak: 1, 2 or 4 times a power of ten (so its half is as round), at least
 * the peak; 1 for no peak. For counts (`whole`) at least 2, so that the half is a whole number too.
 */
export function scaleTop(peak, whole = false) {
  const least = whole ? Math.max(peak, 2) : peak;
  if (!(least > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(least));
  return [1, 2, 4, 10].map((m) => m * power).find((top) => top >= least * (1 - 1e-12));
}

/** Seconds between time ticks, so that a span of `shownMs` gets at most six of them. */
export function timeStep(shownMs) {
  return TIME_STEPS_S.find((s) => shownMs / 1000 / s <= MAX_TIME_TICKS) ?? TIME_STEPS_S.at(-1);
}

/** A time tick's label, seconds before the newest sample: "now", "-45s", "-5m", "-1h". */
export function agoLabel(seconds) {
  if (seconds === 0) return 'now';
  if (seconds < 60) return `-${seconds}s`;
  if (seconds < 3600) return `-${seconds / 60}m`;
  return `-${seconds / 3600}h`;
}

/**
 * chart = timeChart(canvas, { spanMs, format, label, whole }) (whole: the values are counts)
 *   chart.add(value, at = Date.now()): a sample (a finite number >= 0), older ones beyond the span dropped
 *   chart.stats(): { current, peak } over the span, null when it holds no sample
 *   chart.draw(): redraws (add() draws too; call it when a hidden canvas becomes visible)
 * The canvas's aria-label carries the same figures in words, e.g. "Hashrate, last 30 min: now 1.20 GH/s, peak 1.50 GH/s".
 */
export function timeChart(canvas, { spanMs, format = String, label = 'Value', whole = false }) {
  const samples = []; // [at, value], oldest first
  const span = `${Math.round(spanMs / 60000)} min`;

  function stats() {
    if (!samples.length) return null;
    let peak = 0;
    for (const [, v] of samples) if (v > peak) peak = v;
    return { current: samples.at(-1)[1], peak };
  }

  function draw() {
    const s = stats();
    canvas.setAttribute('aria-label', s
      ? `${label}, last ${span}: now ${format(s.current)}, peak ${format(s.peak)}`
      : `${label}, last ${span}: no samples yet`);
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (!width || !height) return; // hidden: drawn again when shown
    const scale = globalThis.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * scale) || canvas.height !== Math.round(height * scale)) {
      canvas.width = Math.round(width * scale);
      canvas.height = Math.round(height * scale);
    }
    const g = canvas.getContext('2d');
    g.setTransform(scale, 0, 0, scale, 0, 0);
    g.clearRect(0, 0, width, height);

    g.font = FONT;
    g.fillStyle = LABEL;
    g.textAlign = 'left'; // the context keeps the last draw's settings
    g.textBaseline = 'top';
    if (!s) {
      g.fillText(`No samples yet · last ${span}`, 0, 2);
      return;
    }
    g.fillText(`Now ${format(s.current)}`, 0, 2);
    g.textAlign = 'right';
    g.fillText(`Peak ${format(s.peak)}`, width, 2);

    // Value axis: 0, half and the top of a rounded scale, labelled at the left.
    const topValue = scaleTop(s.peak, whole);
    const ticks = [0, topValue / 2, topValue];
    g.font = AXIS_FONT;
    const gutter = Math.ceil(Math.max(...ticks.map((v) => g.measureText(format(v)).width))) + 8;
    const left = gutter;
    const right = width - 1;
    const top = HEADER + 6;
    const bottom = height - TIME_AXIS;
    const y = (v) => bottom - (v / topValue) * (bottom - top);
    g.textBaseline = 'middle';
    g.strokeStyle = GRID;
    g.lineWidth = 1;
    g.beginPath();
    for (const v of ticks) {
      const at = Math.round(y(v)) + 0.5;
      g.moveTo(left, at);
      g.lineTo(right, at);
      g.fillStyle = AXIS;
      g.fillText(format(v), left - 6, at);
    }

    // Time axis: ticks back from the newest sample, labelled under the plot.
    const now = samples.at(-1)[0];
    const x = (at) => right - ((now - at) / spanMs) * (right - left);
    const step = timeStep(spanMs);
    g.textBaseline = 'top';
    for (let ago = 0; ago * 1000 <= spanMs; ago += step) {
      const at = Math.round(x(now - ago * 1000)) + 0.5;
      g.moveTo(at, top);
      g.lineTo(at, bottom);
      g.textAlign = ago === 0 ? 'right' : 'center';
      g.fillText(agoLabel(ago), ago === 0 ? right : at, bottom + 4);
    }
    g.stroke();

    g.beginPath();
    samples.forEach(([at, v], i) => (i ? g.lineTo(x(at), y(v)) : g.moveTo(x(at), y(v))));
    g.strokeStyle = LINE;
    g.lineWidth = 2;
    g.lineJoin = 'round';
    if (samples.length === 1) {
      // One sample is a point, not yet a line.
      g.arc(x(now), y(s.current), 2.5, 0, 2 * Math.PI);
      g.fillStyle = LINE;
      g.fill();
      return;
    }
    g.stroke();
    g.lineTo(x(now), bottom);
    g.lineTo(x(samples[0][0]), bottom);
    g.closePath();
    const fill = g.createLinearGradient(0, top, 0, bottom);
    fill.addColorStop(0, FILL_TOP);
    fill.addColorStop(1, FILL_BOTTOM);
    g.fillStyle = fill;
    g.fill();
  }

  function add(value, at = Date.now()) {
    if (!Number.isFinite(value) || value < 0) return;
    samples.push([at, value]);
    while (samples.length && samples[0][0] < at - spanMs) samples.shift();
    if (!globalThis.document?.hidden) draw(); // a hidden window draws when it is shown again
  }
  globalThis.document?.addEventListener('visibilitychange', () => {
    if (!document.hidden) draw();
  });

  return { add, stats, draw };
}
