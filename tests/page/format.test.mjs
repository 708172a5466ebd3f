import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  dribToTvo, fmtDifficulty, fmtDiskGb, fmtHash, fmtHeight, fmtUptime, fmtWait, plainTvo, readAmount, short,
} from '../../page/src/lib/format.js';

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

test('readAmount takes only a plain decimal number above 0, exactly, and says what is wrong with anything else', () => {
  const COMMA = 'Use a dot for decimals, not a comma: 1.5, not 1,5.';
  const NOT_A_NUMBER = 'The amount is not a number. Enter digits with at most one dot, like 1.5.';
  const DECIMALS = 'An amount has at most 8 decimals.';
  const ZERO = 'The amount must be above 0.';
  const TOO_MUCH = 'The amount is more than any wallet can hold: at most 184467440737.09551615 TVO.';
  const TOO_LONG = 'The amount is too long: enter at most 40 characters, like 1.5.';
  const cases = [
    ['184467440737.09551615', 2n ** 64n - 1n],
    ['184467440737.09551616', TOO_MUCH],
    ['99999999999999999999', TOO_MUCH],
    [`${'0'.repeat(30)}1.5`, 150000000n],
    ['1'.repeat(41), TOO_LONG],
    ['9'.repeat(10_000_000), TOO_LONG], // read whole, it held the page's thread for seconds
    [`1.5${' '.repeat(40)}`, TOO_LONG],
    ['1.5', 150000000n],
    ['  2 ', 200000000n],
    ['.5', 50000000n],
    ['3.', 300000000n],
    ['0.00000001', 1n],
    ['1.00000002', 100000002n], // a double gives 100000001.99999999
    ['92233720368.54775807', 9223372036854775807n], // all digits, far past a double's 2^53
    ['1,5', COMMA],
    ['1,000.5', COMMA],
    ['0.123456789', DECIMALS],
    ['1.000000000', DECIMALS],
    ['0', ZERO],
    ['0.00000000', ZERO],
    ['1e3', NOT_A_NUMBER],
    ['1.5 TVO', NOT_A_NUMBER],
    ['-1', NOT_A_NUMBER],
    ['+1', NOT_A_NUMBER],
    ['1.2.3', NOT_A_NUMBER],
    ['1 000', NOT_A_NUMBER],
    ['abc', NOT_A_NUMBER],
    ['.', NOT_A_NUMBER],
    ['', NOT_A_NUMBER],
  ];
  for (const [text, want] of cases) {
    assert.deepEqual(readAmount(text), typeof want === 'bigint' ? { drib: want } : { error: want }, JSON.stringify(text));
  }
});

test('plainTvo writes exact plain decimals that read back to the same drib', () => {
  const cases = [[0n, '0'], [50n, '0.0000005'], [150000000n, '1.5'], [123456789012n, '1234.56789012'], [9007199254740993n, '90071992.54740993']];
  for (const [drib, text] of cases) {
    assert.equal(plainTvo(drib), text);
    if (drib > 0n) assert.deepEqual(readAmount(text), { drib });
  }
});

test('fmtWait rounds a wait up to whole minutes, then hours', () => {
  const cases = [[0, 'less than a minute'], [1, 'about 1 minute'], [60, 'about 1 minute'], [201, 'about 4 minutes'], [5340, 'about 89 minutes'], [5400, 'about 2 hours'], [7201, 'about 3 hours']];
  for (const [seconds, text] of cases) assert.equal(fmtWait(seconds), text, `fmtWait(${seconds})`);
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
