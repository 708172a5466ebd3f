import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dribToTvo, fmtHash, short } from '../../page/src/format.js';

test('fmtHash scales to the largest unit below 1000 and picks decimals after scaling', () => {
  const cases = [
    [0, '0.00 H/s'],
    [999, '999 H/s'],
    [1000, '1.00 KH/s'],
    [12345, '12.3 KH/s'],
    [9999, '10.00 KH/s'],
    [999999, '1000 KH/s'],
    [2.5e9, '2.50 GH/s'],
    [2e18, '2000 PH/s'],
  ];
  for (const [rate, text] of cases) assert.equal(fmtHash(rate), text, `fmtHash(${rate})`);
});

test('dribToTvo is exact for any width in en-US', () => {
  const cases = [
    [0, '0'],
    [1, '0.00000001'],
    [150000000, '1.5'],
    [123456789012, '1,234.56789012'],
    ['123456789012', '1,234.56789012'],
    [2n ** 53n + 1n, '90,071,992.54740993'], // one past the last exact double
    [2n ** 64n - 1n, '184,467,440,737.09551615'],
    ['100000000000000000000000001', '1,000,000,000,000,000,000.00000001'],
  ];
  for (const [drib, text] of cases) assert.equal(dribToTvo(drib, 'en-US'), text, `dribToTvo(${drib})`);
});

test('dribToTvo follows the locale for grouping, decimal mark and digits', () => {
  assert.equal(dribToTvo(123456789012n, 'de-DE'), '1.234,56789012');
  assert.equal(dribToTvo(100000001n, 'ar-EG'), '١٫٠٠٠٠٠٠٠١');
});

test('dribToTvo refuses what is not a whole drib amount', () => {
  for (const bad of [1.5, '1.5', '', ' 12', '0x10', -1, '-1']) {
    assert.throws(() => dribToTvo(bad, 'en-US'), `dribToTvo(${JSON.stringify(bad)})`);
  }
});

test('short keeps head and tail around one ellipsis', () => {
  const cases = [
    [['abcdefghijklmnopqrstuvwxyz'], 'abcdefghijklmn…uvwxyz'],
    [['abcdefghij'], 'abcdefghij…efghij'], // shorter than 14 + 6: head and tail overlap
    [['talvo:qz0123456789abcdef', 20], 'talvo:qz0123456789ab…abcdef'],
    [[''], ''],
    [[undefined], ''],
  ];
  for (const [args, text] of cases) assert.equal(short(...args), text, `short(${args})`);
});
