// The receive card's QR drawing on a recording 2-D surface (the real decode is in the browser suite).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { drawQR } from '../../page/src/screens/wallet/receive.js';

function recordingCanvas() {
  const calls = [];
  const g = {
    fillRect: (...r) => calls.push(['rect', g.fillStyle, ...r]),
    fillText: (...t) => calls.push(['text', g.fillStyle, g.font, ...t]),
  };
  const canvas = { width: 148, height: 148, getContext: () => g };
  globalThis.document = { getElementById: (id) => (id === 'w-qr' ? canvas : null) };
  return calls;
}

test('an address fills the white surface, then modules of 148/41 pixels inside a 2-module quiet zone', () => {
  const calls = recordingCanvas();
  drawQR('talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy');
  assert.deepEqual(calls[0], ['rect', '#ffffff', 0, 0, 148, 148]);
  const modules = calls.slice(1);
  assert.ok(modules.every(([kind, colour, , , w, h]) => kind === 'rect' && colour === '#04140f' && w === 4 && h === 4));
  // Version 5 is 37 modules plus 2 + 2 of quiet zone: the top-left finder starts at module 2, the last column is 38.
  assert.deepEqual(modules[0].slice(2, 4), [Math.floor(2 * 148 / 41), Math.floor(2 * 148 / 41)]);
  assert.equal(Math.max(...modules.map((m) => m[2])), Math.floor(38 * 148 / 41));
});

test('a text no QR version holds shows "QR error" on the white surface', () => {
  const calls = recordingCanvas();
  drawQR('x'.repeat(3000));
  assert.deepEqual(calls, [['rect', '#ffffff', 0, 0, 148, 148], ['text', '#63768a', '11px sans-serif', 'QR error', 8, 20]]);
});

test('the same address is painted again on a cleared canvas (lock and unlock, another screen)', () => {
  const first = recordingCanvas();
  drawQR('talvo:first');
  const cleared = recordingCanvas();
  drawQR('talvo:first');
  assert.deepEqual(cleared, first);
  const other = recordingCanvas();
  drawQR('talvo:second');
  assert.notDeepEqual(other, first);
});
