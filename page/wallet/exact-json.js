// JSON from the explorer with integers kept exact: JSON.parse would round any amount above 2^53.

/** The largest amount or score there is: the network keeps them in 64 bits. */
export const U64_MAX = 2n ** 64n - 1n;
/** The most digits an exact integer may have: U64_MAX has 20, and BigInt's cost grows with the square. */
export const MAX_EXACT_DIGITS = 20;

// A number of 16 digits or more (it may be above 2^53) or with a fraction or exponent, at the start
// or after a delimiter. Without one, every number in the text is a safe integer and JSON.parse reads it
// exactly; the scan below walks every character, which takes tens of milliseconds on a history page of
// large transactions. A match inside a string only costs that scan.
const MAY_NEED_CARE = /(?:^|[:,[])\s*-?(?:\d{16}|\d+[.eE])/;

/**
 * Parses JSON text; integer literals too large for a double come back as digit strings (which
 * exactInt reads), and so does the text of a fraction or exponent literal whose value is a whole
 * number, which exactInt refuses (Number() still reads it). Everything else is as JSON.parse gives it.
 */
export function parseExactJson(text) {
  if (!MAY_NEED_CARE.test(text)) return JSON.parse(text);
  let out = '';
  let last = 0;
  const number = /-?\d+(\.\d+)?([eE][+-]?\d+)?/y;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '"') {
      for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++;
    } else if (ch === '-' || (ch >= '0' && ch <= '9')) {
      number.lastIndex = i;
      const m = number.exec(text);
      if (!m) break; // malformed: let JSON.parse report it
      const integerLiteral = !m[1] && !m[2];
      const value = Number(m[0]);
      if (integerLiteral ? !Number.isSafeInteger(value) : Number.isInteger(value)) {
        out += text.slice(last, i) + '"' + m[0] + '"';
        last = i + m[0].length;
      }
      i += m[0].length - 1;
    }
  }
  return JSON.parse(out + text.slice(last));
}

/**
 * An exact integer from 0 to U64_MAX from a BigInt, a safe integer number or a string of at most
 * MAX_EXACT_DIGITS decimal digits.
 */
export function exactInt(v) {
  let n = null;
  if (typeof v === 'bigint') n = v;
  else if (typeof v === 'number' && Number.isSafeInteger(v)) n = BigInt(v);
  else if (typeof v === 'string' && v.length <= MAX_EXACT_DIGITS && /^\d+$/.test(v)) n = BigInt(v);
  if (n === null || n < 0n || n > U64_MAX) throw new Error('Not an exact 64-bit integer: ' + String(v).slice(0, 40));
  return n;
}

/** Compact JSON in which BigInt values are bare integers with all their digits. */
export function bjson(value) {
  if (typeof value === 'bigint') return value.toString();
  if (Array.isArray(value)) return '[' + value.map((v) => (v === undefined ? 'null' : bjson(v))).join(',') + ']';
  if (value !== null && typeof value === 'object') {
    const parts = [];
    for (const [k, v] of Object.entries(value)) if (v !== undefined) parts.push(JSON.stringify(k) + ':' + bjson(v));
    return '{' + parts.join(',') + '}';
  }
  return JSON.stringify(value);
}
