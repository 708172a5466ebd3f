// The audited primitives the wallet builds on, plus the two pieces that need them directly:
// the QR matrix and the legacy derivation step. Bundled on its own so wallet.js stays small.
import { schnorr, secp256k1 } from '@noble/curves/secp256k1.js';
import { blake2b } from '@noble/hashes/blake2.js';
import { hmac } from '@noble/hashes/hmac.js';
import { sha512 } from '@noble/hashes/sha2.js';
import { generateMnemonic, mnemonicToSeedSync, validateMnemonic, entropyToMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english.js';
import { HDKey } from '@scure/bip32';
import { bytesToNumberBE } from '@noble/curves/utils.js';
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
 * BIP340 signer for one private key: { publicKey, sign(message, auxRand) }. The key's own work
 * (its public key, and the lifted point with a multiplication table for the self-check) is done
 * once here, so each signature costs one constant-time nonce multiplication and a table-based
 * check. Every signature is verified against the public key before it is returned.
 */
export function schnorrSigner(priv) {
  const { Fn, Fp, BASE } = schnorr.Point;
  const { taggedHash, lift_x } = schnorr.utils;
  const d0 = Fn.fromBytes(priv);
  const pub = BASE.multiply(d0).toAffine(); // throws for a zero key
  const d = Fp.isOdd(pub.y) ? Fn.neg(d0) : d0;
  const publicKey = Fp.toBytes(pub.x);
  const P = lift_x(pub.x).precompute(8, false);

  function verify(sig, message) {
    const r = bytesToNumberBE(sig.subarray(0, 32));
    const s = bytesToNumberBE(sig.subarray(32));
    if (!Fp.isValidNot0(r) || !Fn.isValidNot0(s)) return false;
    const e = Fn.create(bytesToNumberBE(taggedHash('BIP0340/challenge', sig.subarray(0, 32), publicKey, message)));
    const R = BASE.multiplyUnsafe(s).add(P.multiplyUnsafe(Fn.neg(e)));
    if (R.is0()) return false;
    const { x, y } = R.toAffine();
    return !Fp.isOdd(y) && Fp.eql(x, r);
  }

  function sign(message, auxRand) {
    if (auxRand.length !== 32) throw new Error('auxiliary randomness must be 32 bytes');
    const t = Fn.toBytes(d ^ bytesToNumberBE(taggedHash('BIP0340/aux', auxRand)));
    const k0 = Fn.create(bytesToNumberBE(taggedHash('BIP0340/nonce', t, publicKey, message)));
    const R = BASE.multiply(k0).toAffine(); // throws for a zero nonce
    const k = Fp.isOdd(R.y) ? Fn.neg(k0) : k0;
    const sig = new Uint8Array(64);
    sig.set(Fp.toBytes(R.x));
    const e = Fn.create(bytesToNumberBE(taggedHash('BIP0340/challenge', sig.subarray(0, 32), publicKey, message)));
    sig.set(Fn.toBytes(Fn.create(k + e * d)), 32);
    if (!verify(sig, message)) throw new Error('sign: the signature does not verify');
    return sig;
  }

  return { publicKey, sign };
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
