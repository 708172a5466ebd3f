// A small time-series chart on a canvas: the values of the last `spanMs` as a filled line, with the
// current value and the peak written over it. Low-level: imports nothing.

const LINE = '#34d6c6';
const FILL_TOP = 'rgba(52,214,198,.28)';
const FILL_BOTTOM = 'rgba(52,214,198,0)';
const GRID = 'rgba(120,150,175,.14)';
const LABEL = '#93a4b6';
const FONT = '600 12px Inter, "Segoe UI", Roboto, sans-serif';

/**
 * chart = timeChart(canvas, { spanMs, format, label })
 *   chart.add(value, at = Date.now()): a sample (a finite number >= 0), older ones beyond the span dropped
 *   chart.stats(): { current, peak } over the span, null when it holds no sample
 *   chart.draw(): redraws (add() draws too; call it when a hidden canvas becomes visible)
 * The canvas's aria-label carries the same figures in words, e.g. "Hashrate, last 30 min: now 1.20 GH/s, peak 1.50 GH/s".
 */
export function timeChart(canvas, { spanMs, format = String, label = 'Value' }) {
  const samples = []; // [at, value], oldest first
  const span = `${Math.round(spanMs / 60000)} min`;

  function stats() {
    if (!samples.length) return null;
    return { current: samples.at(-1)[1], peak: Math.max(...samples.map(([, v]) => v)) };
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

    const top = 26;
    const bottom = height - 4;
    g.strokeStyle = GRID;
    g.lineWidth = 1;
    for (const f of [0, 0.5, 1]) {
      const y = Math.round(top + (bottom - top) * f) + 0.5;
      g.beginPath();
      g.moveTo(0, y);
      g.lineTo(width, y);
      g.stroke();
    }

    g.font = FONT;
    g.fillStyle = LABEL;
    g.textBaseline = 'top';
    if (!s) {
      g.fillText(`No samples yet · last ${span}`, 0, 2);
      return;
    }
    g.fillText(`Now ${format(s.current)}`, 0, 2);
    g.textAlign = 'right';
    g.fillText(`Peak ${format(s.peak)} · last ${span}`, width, 2);
    g.textAlign = 'left';

    const now = samples.at(-1)[0];
    const x = (at) => width - ((now - at) / spanMs) * width;
    const y = (v) => (s.peak > 0 ? bottom - (v / s.peak) * (bottom - top) : bottom);
    g.beginPath();
    samples.forEach(([at, v], i) => (i ? g.lineTo(x(at), y(v)) : g.moveTo(x(at), y(v))));
    g.strokeStyle = LINE;
    g.lineWidth = 2;
    g.lineJoin = 'round';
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
    draw();
  }

  return { add, stats, draw };
}
