// Build + sign (with the signatures' check) of an 800-input send, against OpenSSL doing the same
// amount of secp256k1 work (800 ECDSA signs and verifies) and of BLAKE2b hashing; then the signing's
// two big parts alone: the nonce points, and the check as one batch beside one by one.
import { createHash, generateKeyPairSync, sign, verify } from 'node:crypto';
import * as w from '../../page/wallet/wallet.js';
import { schnorr, signAll, verifyBatch } from '../../page/wallet/crypto-bundle.mjs';
import { median, report } from './timing.mjs';

const PHRASE = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
const keys = [...w.deriveRange(PHRASE, 0, 0, 4), ...w.deriveRangeLegacy(PHRASE, 0, 0, 4)];
const keyByAddr = new Map(keys.map((k) => [k.addr, k.priv]));
const coins = new Map(keys.map((k, a) => [k.addr, Array.from({ length: 100 }, (_, i) => ({
  outpoint: { transactionId: (a * 1000 + i).toString(16).padStart(64, '0'), index: i % 4 },
  utxoEntry: { amount: 100000n + BigInt(i), blockDaaScore: 1000n, scriptPublicKey: { version: 0, scriptPublicKey: w.hex(w.p2pk(w.xonly(k.priv))) } },
}))]));
const total = [...coins.values()].flat().reduce((s, c) => s + c.utxoEntry.amount, 0n);
const to = w.encodeAddress('talvo', new Uint8Array(32).fill(9), 0);

let inputs = 0;
const ms = median(() => {
  const { body } = w.buildSendTxHD(keyByAddr, keys[0].addr, to, total - w.FEE_DRIB - 5000n, w.FEE_DRIB, coins, 100000n);
  inputs = body.transaction.inputs.length;
}, 3);

const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'secp256k1' });
const msg = new Uint8Array(32).fill(1);
const ecdsa = median(() => {
  for (let i = 0; i < 800; i++) verify('sha256', msg, publicKey, sign('sha256', msg, privateKey));
}, 3);
// Same bytes through unkeyed BLAKE2b-512 (node has no keyed/32-byte form): 800 per-input hashes plus the shared parts.
const blake = median(() => {
  for (let i = 0; i < 800; i++) createHash('blake2b512').update(new Uint8Array(296)).digest();
  createHash('blake2b512').update(new Uint8Array(800 * 36)).digest();
}, 3);

report(`800-input send, build + sign + self-check (${inputs} inputs)`, ms, 'OpenSSL 800 ECDSA secp256k1 sign+verify + BLAKE2b of the hashed bytes', ecdsa + blake);

const signers = keys.map((k) => w.schnorrSigner(k.priv));
const random32 = () => crypto.getRandomValues(new Uint8Array(32));
const jobs = Array.from({ length: 800 }, (_, i) => ({ signer: signers[i % signers.length], message: random32(), auxRand: random32() }));
const items = signAll(jobs).map((signature, i) => ({ publicKey: jobs[i].signer.publicKey, message: jobs[i].message, signature }));
const { Fn, BASE } = schnorr.Point;
const nonces = jobs.map(({ message }) => Fn.create(BigInt('0x' + w.hex(message))) || 1n);
const nonceMs = median(() => nonces.forEach((k) => BASE.multiply(k)), 3);
const batchMs = median(() => verifyBatch(items), 3);
const oneByOneMs = median(() => items.every(({ publicKey, message, signature }) => schnorr.verify(signature, message, publicKey)), 3);
console.log(`of which: 800 nonce points ${nonceMs.toFixed(1)} ms; check of 800 signatures as one batch ${batchMs.toFixed(1)} ms `
  + `(one by one ${oneByOneMs.toFixed(1)} ms)`);
