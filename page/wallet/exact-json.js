// JSON from the explorer with integers kept exact: JSON.parse would round any amount above 2^53.

/**
 * Parses JSON text; integer literals too large for a double come back as digit strings
 * (which exactInt reads), everything else as JSON.parse gives it.
 */
export function parseExactJson(text) {
  if (!/\d{16}/.test(text)) return JSON.parse(text);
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
      if (!m[1] && !m[2] && !Number.isSafeInteger(Number(m[0]))) {
        out += text.slice(last, i) + '"' + m[0] + '"';
        last = i + m[0].length;
      }
      i += m[0].length - 1;
    }
  }
  return JSON.parse(out + text.slice(last));
}

/** A non-negative exact integer from a BigInt, a safe integer number or a string of decimal digits. */
export function exactInt(v) {
  if (typeof v === 'bigint' && v >= 0n) return v;
  if (typeof v === 'number' && Number.isSafeInteger(v) && v >= 0) return BigInt(v);
  if (typeof v === 'string' && /^\d+$/.test(v)) return BigInt(v);
  throw new Error('Not an exact integer: ' + String(v));
}
