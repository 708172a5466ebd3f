// The one wallet secret on this device, encrypted under the user's password with the page's
// WebCrypto: PBKDF2-SHA-256 (210000 rounds) → AES-256-GCM, fresh salt and IV on every write.
import { hex, unhex } from './address.js';

export const KEYSTORE_KEY = 'talvo_keystore_v2';
const ROUNDS = 210000;

let storage = () => globalThis.localStorage;

/** Swaps the backing store (anything with getItem/setItem/removeItem); tests use an in-memory one. */
export function setKeystoreStorage(store) {
  storage = () => store;
}

export async function kdf(password, salt) {
  const subtle = crypto.subtle;
  const base = await subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveKey']);
  return subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations: ROUNDS },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** Encrypts and stores the secret ("hd": phrase bytes, "key": 32 key bytes), replacing any earlier record. */
export async function saveKeystore(type, secret, addr, password) {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const key = await kdf(password, salt);
  const ct = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, secret));
  storage().setItem(KEYSTORE_KEY, JSON.stringify({ v: 2, type, salt: hex(salt), iv: hex(iv), ct: hex(ct), addr }));
}

/** Opens the record: { type: 'hd', phrase } or { type: 'key', key }. Fails on a wrong password or a bad record. */
export async function loadKeystore(password) {
  const text = storage().getItem(KEYSTORE_KEY);
  if (!text) throw new Error('No wallet stored');
  const rec = JSON.parse(text);
  const key = await kdf(password, unhex(rec.salt));
  const plain = new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: unhex(rec.iv) }, key, unhex(rec.ct)));
  return rec.type === 'hd' ? { type: 'hd', phrase: new TextDecoder().decode(plain) } : { type: 'key', key: plain };
}

export const hasKeystore = () => Boolean(storage().getItem(KEYSTORE_KEY));

/** The record's clear address, or null when there is none or it is damaged. */
export function keystoreAddr() {
  try {
    const addr = JSON.parse(storage().getItem(KEYSTORE_KEY))?.addr;
    return typeof addr === 'string' ? addr : null;
  } catch {
    return null;
  }
}

/**
 * Names the stored wallet by `addr` from now on: the record's clear address field changes, nothing
 * else (same record, same key, same fields in the same order). No record, or a damaged one: nothing.
 */
export function setKeystoreAddr(addr) {
  let rec;
  try {
    rec = JSON.parse(storage().getItem(KEYSTORE_KEY));
  } catch {
    return;
  }
  if (rec === null || typeof rec !== 'object' || typeof rec.addr !== 'string') return;
  rec.addr = addr;
  storage().setItem(KEYSTORE_KEY, JSON.stringify(rec));
}

const STRENGTH = [
  null,
  { label: 'Weak password', color: '--gold' },
  { label: 'Weak password', color: '--gold' },
  { label: 'OK password', color: '--gold' },
  { label: 'Strong password', color: '--teal' },
  { label: 'Strong password', color: '--teal' },
];

/** Label and theme colour for a new password, by length and the kinds of character in it. */
export function pwStrength(pw) {
  if (pw.length < 8) return { score: 0, label: 'Too short (min 8 characters)', color: '--red' };
  const score = 1 + [pw.length >= 12, /[A-Z]/.test(pw) && /[a-z]/.test(pw), /[0-9]/.test(pw), /[^A-Za-z0-9]/.test(pw)].filter(Boolean).length;
  return { score, ...STRENGTH[score] };
}
