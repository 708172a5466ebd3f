// Display formatters shared by every screen. Pure functions, so they run under node as well.
import { U64_MAX } from '../../wallet/wallet.js';

const DRIB_PER_TVO = 100_000_000n;

const AMOUNT_DECIMALS = 8;
/** The longest amount text read: far more than any real amount, and short enough to read at once. */
export const MAX_AMOUNT_CHARS = 40;

/**
 * An amount field in TVO as drib: { drib } for a plain decimal number above 0 (digits, at most one
 * dot, at most 8 decimals, spaces around it), else { error } saying what is wrong. Exact: never
 * goes through a double, and nothing is rounded, so what is typed is what is paid.
 */
export function readAmount(text) {
  // Bounded before anything reads it: the digits of a huge paste would hold the page for seconds.
  if (text.length > MAX_AMOUNT_CHARS) return { error: `The amount is too long: enter at most ${MAX_AMOUNT_CHARS} characters, like 1.5.` };
  const plain = /^(\d*)(?:\.(\d*))?$/.exec(text.trim());
  if (!plain || !/\d/.test(text)) {
    if (/\d,\d/.test(text)) return { error: 'Use a dot for decimals, not a comma: 1.5, not 1,5.' };
    return { error: 'The amount is not a number. Enter digits with at most one dot, like 1.5.' };
  }
  const [, whole, frac = ''] = plain;
  if (frac.length > AMOUNT_DECIMALS) return { error: 'An amount has at most 8 decimals.' };
  const drib = BigInt(whole + frac.padEnd(AMOUNT_DECIMALS, '0'));
  if (drib === 0n) return { error: 'The amount must be above 0.' };
  if (drib > U64_MAX) return { error: `The amount is more than any wallet can hold: at most ${plainTvo(U64_MAX)} TVO.` };
  return { drib };
}

/** An amount in drib as plain TVO text for an input field: no grouping, no exponent, no trailing zeros. */
export function plainTvo(drib) {
  const n = BigInt(drib);
  const frac = (n % DRIB_PER_TVO).toString().padStart(8, '0').replace(/0+$/, '');
  return (n / DRIB_PER_TVO).toString() + (frac ? '.' + frac : '');
}

/** Amount in drib (BigInt, integer Number or digit string) as TVO text in the user's locale:
 *  grouped integer part, at most 8 decimals, trailing zeros dropped. Exact for any width. */
export function dribToTvo(drib, locale) {
  if (typeof drib === 'string' && !/^\d+$/.test(drib)) throw new TypeError(`not an amount: ${drib}`);
  const n = BigInt(drib); // a Number with a fraction throws here
  if (n < 0n) throw new RangeError(`negative amount: ${drib}`);
  const whole = new Intl.NumberFormat(locale).format(n / DRIB_PER_TVO);
  const frac = (n % DRIB_PER_TVO).toString().padStart(8, '0').replace(/0+$/, '');
  if (!frac) return whole;
  const point = new Intl.NumberFormat(locale).formatToParts(1.5).find((p) => p.type === 'decimal').value;
  // The decimals in the locale's digits too, keeping their leading zeros.
  const digits = new Intl.NumberFormat(locale, { useGrouping: false, minimumIntegerDigits: frac.length });
  return whole + point + digits.format(BigInt(frac));
}

const HASH_UNITS = ['H/s', 'KH/s', 'MH/s', 'GH/s', 'TH/s', 'PH/s'];

/** Hash rate in H/s as "value unit"; the decimals follow the scaled value (2 below 10, 1 below 100). */
export function fmtHash(rate) {
  let value = Number(rate);
  let unit = 0;
  while (value >= 1000 && unit < HASH_UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
  return `${value.toFixed(decimals)} ${HASH_UNITS[unit]}`;
}

/** First n characters, an ellipsis and the last 6; short texts overlap rather than pass unmarked. */
export function short(text, n = 14) {
  if (!text) return '';
  return `${text.slice(0, n)}…${text.slice(-6)}`;
}

/** Whole seconds as "59s", "59m" or "25h 1m"; hours never roll over into days. */
export function fmtUptime(seconds) {
  const secs = Math.max(0, Math.floor(Number(seconds) || 0));
  if (secs < 60) return `${secs}s`;
  const mins = Math.floor(secs / 60);
  if (mins < 60) return `${mins}m`;
  return `${Math.floor(mins / 60)}h ${mins % 60}m`;
}

/** A wait of whole seconds, roughly and never shorter than it is: "less than a minute", "about 4 minutes", "about 2 hours". */
export function fmtWait(seconds) {
  const mins = Math.ceil(Math.max(0, Number(seconds)) / 60);
  if (mins < 1) return 'less than a minute';
  if (mins < 90) return `about ${mins} minute${mins === 1 ? '' : 's'}`;
  const hours = Math.ceil(mins / 60);
  return `about ${hours} hours`;
}

/** Network difficulty in the user's locale: grouped, at most three decimals. */
export const fmtDifficulty = (diff, locale) => new Intl.NumberFormat(locale, { maximumFractionDigits: 3 }).format(diff);

/** Blue score as a grouped whole number, or "-" when it is unknown. */
export const fmtHeight = (score, locale) => (score == null ? '-' : new Intl.NumberFormat(locale).format(score));

/** Free disk space in GB rounded to whole gigabytes and grouped; "unknown" for readings not above 0. */
export const fmtDiskGb = (gb, locale) =>
  gb > 0 ? `${new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(gb)} GB` : 'unknown';

const RATE = /(\d+(?:\.\d+)?)\s*([kmgtpe]?)h\/s/i;
const RATE_PREFIXES = '_kmgtpe';

/** A hash rate as the miners write it ("1.52 GH/s", "Speed: 2.15 Mh/s") in H/s; null when the text
 *  holds no number with a hash rate unit. */
export function parseHashRate(text) {
  const m = RATE.exec(text ?? '');
  if (!m) return null;
  return Number(m[1]) * 1000 ** RATE_PREFIXES.indexOf(m[2].toLowerCase() || '_');
}

/** A rate text from the host ("1.24 GH/s", "980 kH/s") in the page's own form; "" when it holds none. */
export function rateText(text) {
  const rate = parseHashRate(text);
  return rate == null ? '' : fmtHash(rate);
}

const EARNED = new Intl.NumberFormat('en-US', { useGrouping: false, maximumFractionDigits: 4, signDisplay: 'negative' });

/** A TVO figure rounded to 4 decimals in its shortest plain form: 1.23456 → 1.2346, 2.5 → 2.5, 3 → 3. */
export const fmtEarned = (tvo) => EARNED.format(tvo);

const two = (n) => String(n).padStart(2, '0');

/** How old a figure is, by the local clock time it was read at: "as of 14:02". */
export function asOfText(ms) {
  const at = new Date(ms);
  return `as of ${two(at.getHours())}:${two(at.getMinutes())}`;
}
