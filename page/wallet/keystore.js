// The wallets kept on this device, each secret encrypted under its own password with the page's
// WebCrypto: PBKDF2-SHA-256 (210000 rounds) → AES-256-GCM, fresh salt and IV on every write.
import { hex, unhex } from './address.js';
import { normMnemonic } from './keys.js';

/** Where the first wallet's record is stored, as it always was; the others follow it ("…_2", "…_3"). */
export const KEYSTORE_KEY = 'talvo_keystore_v2';
/** The most wallets kept on one device. */
export const MAX_WALLETS = 50;
const ROUNDS = 210000;

let storage = () => globalThis.localStorage;

/** Swaps the backing store (anything with getItem/setItem/removeItem); tests use an in-memory one. */
export function setKeystoreStorage(store) {
  storage = () => store;
}

/** The storage key of wallet slot n (1 … MAX_WALLETS). */
const slotKey = (n) => (n === 1 ? KEYSTORE_KEY : `${KEYSTORE_KEY}_${n}`);
const SLOTS = Array.from({ length: MAX_WALLETS }, (_, i) => slotKey(i + 1));

/** The ids (storage keys) of the stored wallets, in the order they were first stored. */
export const walletIds = () => SLOTS.filter((key) => storage().getItem(key));

export const hasKeystore = () => walletIds().length > 0;

function readRecord(id) {
  try {
    const rec = JSON.parse(storage().getItem(id));
    return rec !== null && typeof rec === 'object' ? rec : null;
  } catch {
    return null;
  }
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

/** The longest name a wallet may have; a longer one is cut. */
export const MAX_WALLET_NAME = 40;
const cleanName = (name) => (typeof name === 'string' ? name.trim().slice(0, MAX_WALLET_NAME) : '');

/**
 * A wallet's identity, kept in clear in its record: SHA-256 of its kind and secret. It tells that an
 * import is a wallet already kept here without its password, and reveals nothing of the secret (a
 * phrase or key of at least 128 random bits). The clear address is no identity: a key's address can
 * be a phrase wallet's main address, and a scan may change the address a record shows.
 */
async function fingerprint(type, secret) {
  const encode = (text) => new TextEncoder().encode(text);
  // A phrase is the same wallet however its words were spaced or capitalised when typed.
  const canonical = type === 'hd' ? encode(normMnemonic(new TextDecoder().decode(secret))) : secret;
  const tag = encode(`talvo wallet ${type}\0`);
  const data = new Uint8Array(tag.length + canonical.length);
  data.set(tag);
  data.set(canonical, tag.length);
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', data)));
}

/** The stored wallet ({ id, name, … } as listWallets gives it) of this kind and secret, or null. */
export async function findWallet(type, secret) {
  const fp = await fingerprint(type, secret);
  return listWallets().find((wallet) => readRecord(wallet.id)?.fp === fp) ?? null;
}

/** Keeps the identity of a record stored before identities were kept, once its owner has opened it. */
export async function keepFingerprint(id, type, secret) {
  if (readRecord(id)?.fp) return;
  const fp = await fingerprint(type, secret);
  updateRecord(id, (rec) => (rec.fp = fp));
}

/**
 * Encrypts and stores a wallet's secret ("hd": phrase bytes, "key": 32 key bytes). A new wallet
 * (no `id`) takes the first free slot and never replaces another; with `id`, that wallet's record is
 * written again (the same secret under a new password). `name` names it on the locked screen (blank:
 * "Wallet n"); `backupPending` marks a new phrase whose written copy is not yet checked. Gives the
 * wallet's id.
 */
export async function saveKeystore(type, secret, addr, password, { id, name, backupPending = false, known } = {}) {
  const slot = id ?? SLOTS.find((key) => !storage().getItem(key));
  if (!slot) throw new Error(`This device already keeps ${MAX_WALLETS} wallets. Remove one you no longer need first.`);
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const key = await kdf(password, salt);
  const ct = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, secret));
  const rec = { v: 2, type, salt: hex(salt), iv: hex(iv), ct: hex(ct), addr, name: cleanName(name) || defaultName(), fp: await fingerprint(type, secret) };
  if (backupPending) rec.backup = false;
  if (known) rec.known = knownField(known);
  storage().setItem(slot, JSON.stringify(rec));
  return slot;
}

/** "Wallet n" with the lowest n that no stored wallet is called. */
function defaultName() {
  const taken = new Set(listWallets().map((wallet) => wallet.name));
  for (let n = 1; ; n++) if (!taken.has(`Wallet ${n}`)) return `Wallet ${n}`;
}

/**
 * Opens a wallet's record (the first stored one when no id is given): { type: 'hd', phrase } or
 * { type: 'key', key }. Fails on a wrong password or a missing or damaged record.
 */
export async function loadKeystore(password, id = walletIds()[0]) {
  const text = id && storage().getItem(id);
  if (!text) throw new Error('No wallet stored');
  const rec = JSON.parse(text);
  const key = await kdf(password, unhex(rec.salt));
  const plain = new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: unhex(rec.iv) }, key, unhex(rec.ct)));
  return rec.type === 'hd' ? { type: 'hd', phrase: new TextDecoder().decode(plain) } : { type: 'key', key: plain };
}

/**
 * The stored wallets as the locked screen lists them: { id, name, addr, backupPending }. A record
 * from before names were kept is "Wallet 1"; a damaged one still shows, with no address.
 */
export function listWallets() {
  return walletIds().map((id, i) => {
    const rec = readRecord(id);
    return {
      id,
      name: typeof rec?.name === 'string' && rec.name ? rec.name : `Wallet ${i + 1}`,
      addr: typeof rec?.addr === 'string' ? rec.addr : null,
      backupPending: rec?.backup === false,
    };
  });
}

/** The record's clear address (the first stored wallet's when no id is given), or null when there is none or it is damaged. */
export function keystoreAddr(id = walletIds()[0]) {
  return (id && listWallets().find((wallet) => wallet.id === id)?.addr) ?? null;
}

/** Changes clear fields of a stored record and nothing else (same key, same fields in the same order). */
function updateRecord(id, change) {
  const rec = readRecord(id);
  if (!rec || typeof rec.addr !== 'string') return;
  change(rec);
  storage().setItem(id, JSON.stringify(rec));
}

/**
 * Names a stored wallet by `addr` from now on: the record's clear address field changes, nothing
 * else. No record, or a damaged one: nothing.
 */
export function setKeystoreAddr(id, addr) {
  updateRecord(id, (rec) => (rec.addr = addr));
}

const ENTRY_ID = /^[sl][01]:\d{1,4}$/;
const knownField = ({ used, issued }) => ({ used: [...used], issued });

/**
 * Which addresses of a phrase wallet were used and how many receive addresses were handed out, as
 * the last open session left them: { used: entry ids ("s0:5"), issued }, or null when its addresses
 * were never discovered (imported, or stored before this was kept) or the field is damaged. Only
 * derivation places: no address, key or balance.
 */
export function knownAddresses(id) {
  const known = readRecord(id)?.known;
  if (!known || !Array.isArray(known.used) || !known.used.every((e) => ENTRY_ID.test(e))) return null;
  const issued = Number.isSafeInteger(known.issued) && known.issued > 0 ? known.issued : 1;
  return { used: known.used, issued };
}

/** Keeps what the open session learned of a wallet's addresses (see knownAddresses). */
export function setKnownAddresses(id, known) {
  updateRecord(id, (rec) => (rec.known = knownField(known)));
}

/** Names a stored wallet anew (blank or a damaged record: nothing changes); gives the name kept. */
export function renameWallet(id, name) {
  const clean = cleanName(name);
  if (clean) updateRecord(id, (rec) => (rec.name = clean));
  return listWallets().find((wallet) => wallet.id === id)?.name ?? null;
}

/** The written copy of this wallet's phrase was checked: it no longer says its backup is pending. */
export function setBackupDone(id) {
  updateRecord(id, (rec) => delete rec.backup);
}

/** Removes a wallet's record after opening it with `password`, so only its owner removes it; fails like loadKeystore. */
export async function removeKeystore(id, password) {
  await loadKeystore(password, id);
  storage().removeItem(id);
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
