// The older wallets' derivation scheme: BIP32 private derivation with one difference (below), on the
// path m/44'/972/0'/chain'/index'.
import { hmac, schnorr, secp256k1, sha512 } from './primitives.js';

const N = secp256k1.Point.Fn.ORDER;
export const HARDENED = 0x80000000;

const toBig = (b) => {
  let v = 0n;
  for (const x of b) v = (v << 8n) | BigInt(x);
  return v;
};
const to32 = (v) => {
  const out = new Uint8Array(32);
  for (let i = 31; i >= 0; i--, v >>= 8n) out[i] = Number(v & 0xffn);
  return out;
};
const be32 = (i) => new Uint8Array([i >>> 24, (i >>> 16) & 0xff, (i >>> 8) & 0xff, i & 0xff]);

/** Master node of a 64-byte seed: { key, code }, the same for both derivation schemes. */
export function masterNode(seed) {
  const I = hmac(sha512, new TextEncoder().encode('Bitcoin seed'), seed);
  return { key: I.slice(0, 32), code: I.slice(32) };
}

/**
 * The older wallets' child step: BIP32 private derivation, except that a non-hardened step
 * hashes the parent's 32-byte x coordinate instead of its 33-byte compressed key.
 * An unusable tweak moves on to the next index, as BIP32 does.
 */
export function legacyChild({ key, code }, index) {
  const k = toBig(key);
  for (let i = index; ; i++) {
    const head = i >= HARDENED ? new Uint8Array([0, ...key]) : schnorr.getPublicKey(key);
    const data = new Uint8Array(head.length + 4);
    data.set(head);
    data.set(be32(i), head.length);
    const I = hmac(sha512, code, data);
    const il = toBig(I.subarray(0, 32));
    if (il >= N) continue;
    const child = (il + k) % N;
    if (child === 0n) continue;
    return { key: to32(child), code: I.slice(32) };
  }
}

/** Node m/44'/972/0' of the legacy scheme; every address hangs below it by chain' and index'. */
export function legacyAccount(seed) {
  return [44 + HARDENED, 972, HARDENED].reduce(legacyChild, masterNode(seed));
}

/** Private key at m/44'/972/0'/chain'/index' on the legacy scheme. */
export function deriveLegacyPriv(seed, chain, index) {
  return legacyChild(legacyChild(legacyAccount(seed), chain + HARDENED), index + HARDENED).key;
}
