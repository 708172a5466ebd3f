// The chart's axes: the span it shows, its value scale and its time ticks.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { agoLabel, scaleTop, shownSpan, timeChart, timeStep } from '../../page/src/lib/chart.js';

const MIN = 60 * 1000;

test('the time axis spans the samples from the first one, at least 20 s, at most the whole span', () => {
  const cases = [[0, 20000], [8000, 20000], [50 * 1000, 50 * 1000], [5 * MIN, 5 * MIN], [30 * MIN, 30 * MIN], [45 * MIN, 30 * MIN]];
  for (const [held, shown] of cases) assert.equal(shownSpan(1e12, 1e12 + held, 30 * MIN), shown, String(held));
});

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

/** A canvas whose 2-D context records where each text is written; its text is 6 px per character. */
function recordingCanvas(width, height) {
  const texts = [];
  const context = new Proxy({}, {
    get(target, name) {
      if (name in target) return target[name];
      if (name === 'fillText') return (text, x) => texts.push({ text, x, align: context.textAlign });
      if (name === 'measureText') return (text) => ({ width: text.length * 6 });
      if (name === 'createLinearGradient') return () => ({ addColorStop() {} });
      return () => {};
    },
    set(target, name, value) {
      target[name] = value;
      return true;
    },
  });
  const canvas = { clientWidth: width, clientHeight: height, width: 0, height: 0, setAttribute() {}, getContext: () => context };
  return { canvas, texts };
}

test('time labels sit back from the newest sample by their age: "now" at the right edge, older further left', () => {
  const width = 600;
  const { canvas, texts } = recordingCanvas(width, 200);
  const chart = timeChart(canvas, { spanMs: 30 * MIN, label: 'Hashrate' });
  const start = 1e12;
  for (let s = 0; s <= 76; s += 4) chart.add(100 + s, start + s * 1000); // 76 s: a tick every 15 s

  const last = texts.slice(texts.findLastIndex((t) => t.text.startsWith('Now ')));
  const at = (label) => last.find((t) => t.text === label)?.x;
  const right = width - 1;
  assert.equal(at('now'), right);
  assert.equal(last.find((t) => t.text === 'now').align, 'right');
  assert.ok(at('-15s') > at('-45s'), `-15s at ${at('-15s')}, -45s at ${at('-45s')}`);
  // Distance from the right edge grows with the age: -30s twice as far as -15s, -45s three times, -1m four.
  const unit = right - at('-15s');
  assert.ok(unit > 0);
  for (const [label, times] of [['-30s', 2], ['-45s', 3], ['-1m', 4]]) {
    assert.ok(Math.abs(right - at(label) - times * unit) <= 1.5, `${label} at ${at(label)}, expected ${right - times * unit}`);
  }
});
