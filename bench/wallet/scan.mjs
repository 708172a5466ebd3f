// The 480 addresses an empty-wallet scan derives (both schemes, both chains, 5 batches of 24),
// with the seed and chain nodes cached across batches, and without the cache for comparison;
// against node's native PBKDF2, HMAC-SHA-512 and secp256k1 public keys for the same work.
import { createECDH, createHmac, pbkdf2Sync } from 'node:crypto';
import * as w from '../../page/wallet/wallet.js';
import { median, report } from './timing.mjs';

const PHRASE = 'hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel tennis maple dilemma loan word shrug inflict delay length';

function scan(cold) {
  let n = 0;
  for (const derive of [w.deriveRange, w.deriveRangeLegacy]) {
    for (const chain of [0, 1]) {
      for (let start = 0; start < 120; start += 24) {
        if (cold) w.clearKeyCache();
        n += derive(PHRASE, chain, start, 24).length;
      }
    }
  }
  if (n !== 480) throw new Error('derived ' + n);
}

const cached = median(() => { w.clearKeyCache(); scan(false); });
const cold = median(() => scan(true), 3);

// Native work of the cached scan: one seed, one HMAC-SHA-512 child step and one public key per address.
const ecdh = createECDH('secp256k1');
const floor = median(() => {
  let key = pbkdf2Sync(PHRASE, 'mnemonic', 2048, 64, 'sha512').subarray(0, 32);
  for (let i = 0; i < 480; i++) {
    const I = createHmac('sha512', key).update(key).digest();
    key = I.subarray(0, 32);
    ecdh.setPrivateKey(key);
    ecdh.getPublicKey(null, 'compressed');
  }
});

report('scan derivation, 480 addresses, cached across batches', cached, 'node PBKDF2-SHA512 2048 + 480 × (HMAC-SHA512 + secp256k1 public key)', floor);
report('scan derivation, 480 addresses, seed and nodes recomputed per batch', cold);
