// Checking many BIP340 signatures at once: one multi-scalar multiplication for a whole send, and the
// one-by-one check that names a bad input only when the batch fails.
import { pippenger } from '@noble/curves/abstract/curve.js';
import { bytesToHex, bytesToNumberBE } from '@noble/curves/utils.js';
import { schnorr } from './primitives.js';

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
