// QR matrix: level M, byte mode, smallest version that holds the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { qrMatrix } from '../../page/wallet/wallet.js';

test('smallest version at level M in byte mode', () => {
  // Byte-mode capacity at level M: version 1 holds 14 bytes, version 4 holds 62, version 5 holds 84.
  const cases = [['x'.repeat(14), 21], ['x'.repeat(15), 25], ['x'.repeat(62), 33], ['x'.repeat(63), 37],
    ['talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy', 37]];
  for (const [text, size] of cases) {
    const { size: got, rows } = qrMatrix(text, 'M');
    assert.equal(got, size, `${text.length} characters`);
    assert.equal(rows.length, size);
    assert.ok(rows.every((r) => r.length === size && r.every((m) => typeof m === 'boolean')));
  }
});

test('finder patterns sit in three corners', () => {
  const { size, rows } = qrMatrix('talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy', 'M');
  const finder = (x0, y0) => [0, 1, 2, 3, 4, 5, 6].every((y) => [0, 1, 2, 3, 4, 5, 6].every((x) => {
    const ring = Math.max(Math.abs(x - 3), Math.abs(y - 3));
    return rows[y0 + y][x0 + x] === (ring !== 2);
  }));
  assert.ok(finder(0, 0) && finder(size - 7, 0) && finder(0, size - 7));
});
