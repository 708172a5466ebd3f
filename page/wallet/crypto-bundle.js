// The audited primitives the wallet builds on, plus the two pieces that need them directly:
// the QR matrix and the legacy derivation step. Bundled on its own so wallet.js stays small.
import { schnorr, secp256k1 } from '@noble/curves/secp256k1.js';
import { blake2b } from '@noble/hashes/blake2.js';
import { hmac } from '@noble/hashes/hmac.js';
import { sha512 } from '@noble/hashes/sha2.js';
import { generateMnemonic, mnemonicToSeedSync, validateMnemonic, entropyToMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english.js';
import { HDKey } from '@scure/bip32';
import { bytesToHex, bytesToNumberBE } from '@noble/curves/utils.js';
import { pippenger } from '@noble/curves/abstract/curve.js';
import qrcode from 'qrcode-generator';

export { schnorr, secp256k1, blake2b, hmac, sha512, HDKey, wordlist };
export { generateMnemonic, mnemonicToSeedSync, validateMnemonic, entropyToMnemonic };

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

/**
 * Builds the table that every nonce point (and public key) is multiplied with, which the first
 * signature would otherwise wait for; a signing worker calls it before any key reaches it.
 */
export function prepareSigning() {
  schnorr.Point.BASE.multiply(1n);
}

// Each signer's unchecked signing step, reachable only from this module, so that every signature
// leaves it verified: alone (sign) or together with the rest of its send (signAll).
const drafts = new WeakMap();

/**
 * BIP340 signer for one private key: { publicKey, sign(message, auxRand) }. The key's own work
 * (its public key) is done once here. A signature is verified against the public key before it
 * is returned.
 */
export function schnorrSigner(priv) {
  const { Fn, Fp, BASE } = schnorr.Point;
  const { taggedHash } = schnorr.utils;
  const d0 = Fn.fromBytes(priv);
  const pub = BASE.multiply(d0).toAffine(); // throws for a zero key
  const d = Fp.isOdd(pub.y) ? Fn.neg(d0) : d0;
  const publicKey = Fp.toBytes(pub.x);

  function draft(message, auxRand) {
    if (auxRand.length !== 32) throw new Error('auxiliary randomness must be 32 bytes');
    const t = Fn.toBytes(d ^ bytesToNumberBE(taggedHash('BIP0340/aux', auxRand)));
    const k0 = Fn.create(bytesToNumberBE(taggedHash('BIP0340/nonce', t, publicKey, message)));
    const R = BASE.multiply(k0).toAffine(); // throws for a zero nonce
    const k = Fp.isOdd(R.y) ? Fn.neg(k0) : k0;
    const signature = new Uint8Array(64);
    signature.set(Fp.toBytes(R.x));
    const e = Fn.create(bytesToNumberBE(taggedHash('BIP0340/challenge', signature.subarray(0, 32), publicKey, message)));
    signature.set(Fn.toBytes(Fn.create(k + e * d)), 32);
    return signature;
  }

  const signer = { publicKey, sign: (message, auxRand) => signAll([{ signer, message, auxRand }])[0] };
  drafts.set(signer, draft);
  return signer;
}

const randomWeight = () => {
  for (;;) {
    const a = schnorr.Point.Fn.create(bytesToNumberBE(crypto.getRandomValues(new Uint8Array(32))));
    if (a !== 0n) return a;
  }
};

const liftOrNull = (x) => {
  try {
    return schnorr.utils.lift_x(x);
  } catch {
    return null; // no point has this x coordinate
  }
};

/**
 * BIP340 batch verification of [{ publicKey, message, signature }] (bytes): true when every
 * signature verifies, false (but with negligible probability) when any does not. One
 * multi-scalar multiplication checks
 *   sum(a_i * R_i) + sum(a_i * e_i * P_i) - sum(a_i * s_i) * G = 0
 * with a_1 = 1 and the other weights random from the secure source, which bad signatures only
 * satisfy by guessing the weights. The public-key terms are summed per key first: a send's coins
 * come from few addresses.
 */
export function verifyBatch(items) {
  const { Fn, Fp, BASE } = schnorr.Point;
  const points = [];
  const scalars = [];
  const keys = new Map(); // public key hex → { P, weight }
  let sWeighted = 0n;
  for (const [i, { publicKey, message, signature }] of items.entries()) {
    if (publicKey.length !== 32 || signature.length !== 64) return false;
    const r = bytesToNumberBE(signature.subarray(0, 32));
    const s = bytesToNumberBE(signature.subarray(32));
    const R = Fp.isValid(r) && Fn.isValid(s) ? liftOrNull(r) : null;
    const id = bytesToHex(publicKey);
    if (!keys.has(id)) keys.set(id, { P: liftOrNull(bytesToNumberBE(publicKey)), weight: 0n });
    const key = keys.get(id);
    if (!R || !key.P) return false;
    const e = Fn.create(bytesToNumberBE(schnorr.utils.taggedHash('BIP0340/challenge', signature.subarray(0, 32), publicKey, message)));
    const a = i === 0 ? 1n : randomWeight();
    points.push(R);
    scalars.push(a);
    key.weight = Fn.add(key.weight, Fn.mul(a, e));
    sWeighted = Fn.add(sWeighted, Fn.mul(a, s));
  }
  for (const { P, weight } of keys.values()) {
    points.push(P);
    scalars.push(weight);
  }
  points.push(BASE);
  scalars.push(Fn.neg(sWeighted));
  return pippenger(schnorr.Point, points, scalars).is0();
}

/**
 * Throws unless every [{ publicKey, message, signature }] verifies: checked in one batch and,
 * when the batch fails, one by one, so that the message names the first bad one by its position
 * as "input i" (sends sign their inputs in order).
 */
export function checkSignatures(items) {
  if (verifyBatch(items)) return;
  const bad = items.findIndex(({ publicKey, message, signature }) => !schnorr.verify(signature, message, publicKey));
  throw new Error(bad < 0 ? 'sign: the signatures do not verify' : `sign: the signature of input ${bad} does not verify`);
}

/**
 * BIP340 signatures of [{ signer, message, auxRand }] (signers from schnorrSigner), each under its
 * own signer, in order, all verified (checkSignatures) before any is returned.
 */
export function signAll(jobs) {
  const items = jobs.map(({ signer, message, auxRand }) =>
    ({ publicKey: signer.publicKey, message, signature: drafts.get(signer)(message, auxRand) }));
  checkSignatures(items);
  return items.map((item) => item.signature);
}

/**
 * QR code modules of a text: byte mode (low 8 bits of each character), smallest version that
 * holds it, mask by penalty. Gives { size, rows } with rows[y][x] true for a dark module.
 */
export function qrMatrix(text, level = 'M') {
  const qr = qrcode(0, level);
  qr.addData(text, 'Byte');
  qr.make();
  const size = qr.getModuleCount();
  const rows = Array.from({ length: size }, (_, y) => Array.from({ length: size }, (_, x) => qr.isDark(y, x)));
  return { size, rows };
}
