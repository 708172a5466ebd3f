// The chart's axes: the span it shows, its value scale and its time ticks, and where its line lies.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { agoLabel, scaleTop, timeChart, timeStep } from '../../page/src/lib/chart.js';

const MIN = 60 * 1000;

test('time ticks: at most six, at round steps, labelled back from now', () => {
  const cases = [[20000, 5], [MIN, 10], [5 * MIN, 60], [12 * MIN, 120], [30 * MIN, 300]];
  for (const [shown, step] of cases) {
    assert.equal(timeStep(shown), step, `${shown / MIN} min`);
    assert.ok(shown / 1000 / step <= 6);
  }
  assert.deepEqual([0, 45, 60, 300, 1800, 3600].map(agoLabel), ['now', '-45s', '-1m', '-5m', '-30m', '-1h']);
});

test('the value scale: a round top at or above the peak, whose half is round too; counts get whole halves', () => {
  const cases = [
    [0, false, 1], [1, false, 1], [1.2e9, false, 2e9], [2.5e9, false, 4e9], [4.01, false, 10], [999, false, 1000],
    [0.3, false, 0.4], [0, true, 2], [1, true, 2], [8, true, 10], [3, true, 4], [150, true, 200],
  ];
  for (const [peak, whole, top] of cases) {
    const got = scaleTop(peak, whole);
    assert.ok(Math.abs(got - top) < top * 1e-12, `${peak}${whole ? ' (counts)' : ''}: ${got}`);
    if (whole) assert.ok(Number.isInteger(got / 2), `${peak}: whole half`);
  }
});

/** A canvas whose 2-D context records where each text is written and each line point drawn; its
 *  text is 6 px per character. */
function recordingCanvas(width, height) {
  const texts = [];
  const points = [];
  const context = new Proxy({}, {
    get(target, name) {
      if (name in target) return target[name];
      if (name === 'fillText') return (text, x) => texts.push({ text, x, align: context.textAlign });
      if (name === 'measureText') return (text) => ({ width: text.length * 6 });
      if (name === 'createLinearGradient') return () => ({ addColorStop() {} });
      if (name === 'moveTo' || name === 'lineTo') return (x, y) => points.push({ x, y });
      if (name === 'clearRect') return () => (texts.length = points.length = 0);
      return () => {};
    },
    set(target, name, value) {
      target[name] = value;
      return true;
    },
  });
  const canvas = { clientWidth: width, clientHeight: height, width: 0, height: 0, setAttribute() {}, getContext: () => context };
  return { canvas, texts, points };
}

test('the time axis spans the whole titled span back from the newest sample, with a few seconds of samples as with minutes', () => {
  const width = 600;
  const right = width - 1;
  const labels = ['now', '-5m', '-10m', '-15m', '-20m', '-25m', '-30m'];
  for (const heldS of [4, 8, 76, 20 * 60]) {
    const { canvas, texts, points } = recordingCanvas(width, 200);
    const chart = timeChart(canvas, { spanMs: 30 * MIN, label: 'Hashrate' });
    const start = 1e12;
    for (let s = 0; s <= heldS; s += 4) chart.add(100 + s, start + s * 1000);
    const at = (label) => texts.find((t) => t.text === label)?.x;
    assert.deepEqual(texts.filter((t) => /^(now|-)/.test(t.text)).map((t) => t.text), labels, `${heldS} s`);
    assert.equal(at('now'), right, `${heldS} s: "now" at the right edge`);
    assert.equal(texts.find((t) => t.text === 'now').align, 'right');
    // Each label's distance from the right edge is its age's share of the 30 minutes.
    const left = at('0') + 6; // the value axis's labels stand 6 px left of the plot
    for (const [i, label] of labels.entries()) {
      if (i === 0) continue;
      const want = right - (i / 6) * (right - left);
      assert.ok(Math.abs(at(label) - want) <= 1, `${heldS} s: ${label} at ${at(label)}, expected ${want}`);
    }
    // The line: the newest point at the right edge, the oldest as far back as its age.
    const line = points.slice(-(heldS / 4 + 1) - 2, -2); // the fill's two closing points follow it
    assert.equal(line.at(-1).x, right, `${heldS} s: the newest point at "now"`);
    const oldest = right - (heldS * 1000 / (30 * MIN)) * (right - left);
    assert.ok(Math.abs(line[0].x - oldest) < 0.01, `${heldS} s: oldest point at ${line[0].x}, expected ${oldest}`);
  }
});
