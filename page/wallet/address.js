// Address text: prefix ":" base-32 data with the 40-bit CashAddr polynomial checksum, over a
// version byte and a raw 32-byte x-only public key. Plus the key and hex helpers around it.
import { schnorr, secp256k1 } from './crypto-bundle.mjs';

const CH = 'qpzry9x8gf2tvdw0s3jn54khce6mua7l';
// Generators as [top 8 bits, low 32 bits]: the 40-bit state is kept in two plain numbers.
const GEN = [[0x98, 0xf2bc8e61], [0x79, 0xb76d99e2], [0xf3, 0x3e5fb3c4], [0xae, 0x2eabe2a8], [0x1e, 0x4f43e470]];

/** CashAddr polynomial checksum of 5-bit values; the 40-bit result as a number. */
export function polyMod(values) {
  let hi = 0;
  let lo = 1;
  for (const x of values) {
    const t = hi >>> 3;
    hi = ((hi & 7) << 5) | (lo >>> 27);
    lo = ((lo << 5) ^ x) >>> 0;
    for (let i = 0; i < 5; i++) {
      if ((t >>> i) & 1) {
        hi ^= GEN[i][0];
        lo = (lo ^ GEN[i][1]) >>> 0;
      }
    }
  }
  return hi * 2 ** 32 + ((lo ^ 1) >>> 0);
}

const pfx5 = (prefix) => [...prefix].map((ch) => ch.charCodeAt(0) & 31).concat(0);

/** Regroups from-bit groups into to-bit groups, high bit first; pads the tail only when asked. */
export function convb(data, from, to, pad) {
  const out = [];
  const mask = (1 << to) - 1;
  let acc = 0;
  let bits = 0;
  for (const v of data) {
    acc = ((acc << from) | v) & 0xffffff;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push((acc >> bits) & mask);
    }
  }
  if (pad && bits > 0) out.push((acc << (to - bits)) & mask);
  return out;
}

export function encodeAddress(prefix, payload, version) {
  const data = convb([version, ...payload], 8, 5, true);
  const sum = polyMod([...pfx5(prefix), ...data, 0, 0, 0, 0, 0, 0, 0, 0]);
  const check = Array.from({ length: 8 }, (_, k) => Math.floor(sum / 2 ** (5 * (7 - k))) % 32);
  return prefix + ':' + [...data, ...check].map((v) => CH[v]).join('');
}

export function decodeAddress(text) {
  const s = text.toLowerCase();
  const colon = s.lastIndexOf(':');
  if (colon <= 0) throw new Error('no prefix');
  const prefix = s.slice(0, colon);
  const values = [...s.slice(colon + 1)].map((ch) => {
    const v = CH.indexOf(ch);
    if (v < 0) throw new Error('bad char');
    return v;
  });
  if (polyMod([...pfx5(prefix), ...values]) !== 0) throw new Error('checksum failed');
  const bytes = convb(values.slice(0, -8), 5, 8, false);
  return { prefix, version: bytes[0], payload: Uint8Array.from(bytes.slice(1)) };
}

/** The only prefix this wallet pays to. */
export const PREFIX = 'talvo';
const ADDRESS_LENGTH = PREFIX.length + 1 + 61;
/** The most a recipient field takes: an address with room for spaces around it, so that a huge paste
 *  is refused at once instead of being scanned. */
export const MAX_RECIPIENT_CHARS = 200;
// Anything no address holds that could hide a second line or word: white space, control and
// format characters, line and paragraph separators.
const INVISIBLE = /[\s\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;

/**
 * What a person typed or pasted as a recipient, read strictly: "talvo:" and the 61 data characters,
 * nothing before or after (only the ends of the text are trimmed), all in small or all in capital
 * letters. Gives { addr } (small letters, as paid and shown) or { error }, a sentence saying what is
 * wrong. The decoder alone would take any prefix before the last colon, so a crafted text could show
 * one address and pay another.
 */
export function readRecipient(text) {
  const given = String(text);
  if (given.length > MAX_RECIPIENT_CHARS) {
    return { error: `The recipient is too long: a TALVO address has ${ADDRESS_LENGTH} characters. Paste the address alone.` };
  }
  const typed = given.trim();
  if (!typed) return { error: 'Enter a recipient address.' };
  if (INVISIBLE.test(typed)) {
    return { error: 'The recipient holds a space, line break or other invisible character. Paste the address alone, with nothing around it.' };
  }
  if (typed !== typed.toLowerCase() && typed !== typed.toUpperCase()) {
    return { error: 'The recipient mixes capital and small letters. Copy the address again exactly as it was given.' };
  }
  const s = typed.toLowerCase();
  const colon = s.indexOf(':');
  if (colon < 0) return { error: `The recipient must start with "${PREFIX}:".` };
  if (s.slice(0, colon) !== PREFIX) {
    return { error: `The recipient must start with "${PREFIX}:". "${typed.slice(0, Math.min(colon, 20))}:" addresses belong to another network or are not addresses at all; this wallet pays TALVO addresses only.` };
  }
  if (s.length !== ADDRESS_LENGTH) {
    return { error: `A TALVO address has ${ADDRESS_LENGTH} characters; the recipient has ${[...s].length}. Check that none is missing or added.` };
  }
  let decoded;
  try {
    decoded = decodeAddress(s);
  } catch (err) {
    return {
      error: err.message === 'bad char'
        ? 'The recipient holds a character that no TALVO address has (such as b, i, o or 1). Check it for typing mistakes.'
        : 'The recipient\'s checksum does not match: a character is wrong. Copy the address again.',
    };
  }
  if (decoded.version !== 0 || decoded.payload.length !== 32) return { error: 'Recipient must be a standard talvo address.' };
  return { addr: s };
}

export const xonly = (priv) => schnorr.getPublicKey(priv);

export const addrFromPriv = (priv) => encodeAddress('talvo', xonly(priv), 0);

export function validPriv(bytes) {
  try {
    return bytes instanceof Uint8Array && bytes.length === 32 && secp256k1.utils.isValidSecretKey(bytes);
  } catch {
    return false;
  }
}

export const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

export function unhex(text) {
  if (text.length % 2 || /[^0-9a-f]/i.test(text)) throw new Error('bad hex');
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(text.substr(2 * i, 2), 16);
  return out;
}
