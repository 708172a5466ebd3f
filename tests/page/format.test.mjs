import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dribToTvo, fmtDifficulty, fmtDiskGb, fmtHash, fmtHeight, fmtUptime, short } from '../../page/src/format.js';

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

test('fmtUptime: seconds, then minutes, then hours and minutes without a day unit', () => {
  const cases = [
    [0, '0s'], [59, '59s'], [59.9, '59s'], [60, '1m'], [3599, '59m'], [3600, '1h 0m'], [90061, '25h 1m'],
    [undefined, '0s'], [null, '0s'],
  ];
  for (const [secs, text] of cases) assert.equal(fmtUptime(secs), text, `fmtUptime(${secs})`);
});

test('network figures in en-US: difficulty to three decimals, height grouped or "-", disk in whole GB', () => {
  const cases = [
    [fmtDifficulty, 1_000_000, '1,000,000'],
    [fmtDifficulty, 1234.5678, '1,234.568'],
    [fmtDifficulty, 0.5, '0.5'],
    [fmtHeight, 48_210_000, '48,210,000'],
    [fmtHeight, 0, '0'],
    [fmtHeight, null, '-'],
    [fmtDiskGb, 1234.6, '1,235 GB'],
    [fmtDiskGb, 549.6, '550 GB'],
    [fmtDiskGb, 0, 'unknown'],
    [fmtDiskGb, -1, 'unknown'],
  ];
  for (const [fmt, value, text] of cases) assert.equal(fmt(value, 'en-US'), text, `${fmt.name}(${value})`);
});
