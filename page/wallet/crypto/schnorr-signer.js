// The wallet's BIP340 signer: the scheme's signing steps written out, so that a key's own work is done
// once per key and no signature leaves unverified.
import { bytesToNumberBE } from '@noble/curves/utils.js';
import { checkSignatures } from './batch-verify.js';
import { schnorr } from './primitives.js';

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
  // The key: P = d0·G (a zero key throws here); d is d0 or n - d0, whichever makes P's y even.
  const d0 = Fn.fromBytes(priv);
  const pub = BASE.multiply(d0).toAffine();
  const d = Fp.isOdd(pub.y) ? Fn.neg(d0) : d0;
  // The public key as signed and checked: P's x, 32 bytes big-endian.
  const publicKey = Fp.toBytes(pub.x);

  function draft(message, auxRand) {
    if (auxRand.length !== 32) throw new Error('auxiliary randomness must be 32 bytes');
    // t = d XOR tagged_hash("BIP0340/aux", auxRand): 32 bytes, d big-endian.
    const t = Fn.toBytes(d ^ bytesToNumberBE(taggedHash('BIP0340/aux', auxRand)));
    // k0 = tagged_hash("BIP0340/nonce", t (32) || P.x (32) || message) mod n.
    const k0 = Fn.create(bytesToNumberBE(taggedHash('BIP0340/nonce', t, publicKey, message)));
    // R = k0·G (a zero nonce throws here); k is k0 or n - k0, whichever makes R's y even.
    const R = BASE.multiply(k0).toAffine();
    const k = Fp.isOdd(R.y) ? Fn.neg(k0) : k0;
    // The signature: R.x (bytes 0-31) || s (bytes 32-63), both big-endian.
    const signature = new Uint8Array(64);
    signature.set(Fp.toBytes(R.x));
    // e = tagged_hash("BIP0340/challenge", R.x (32) || P.x (32) || message) mod n.
    const e = Fn.create(bytesToNumberBE(taggedHash('BIP0340/challenge', signature.subarray(0, 32), publicKey, message)));
    // s = k + e·d mod n.
    signature.set(Fn.toBytes(Fn.create(k + e * d)), 32);
    return signature;
  }

  const signer = { publicKey, sign: (message, auxRand) => signAll([{ signer, message, auxRand }])[0] };
  drafts.set(signer, draft);
  return signer;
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
