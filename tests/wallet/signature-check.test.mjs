// The check every send's signatures pass before any leaves the signer: one batch for all of them,
// and on failure one by one to name the bad input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { checkSignatures, schnorr, schnorrSigner, signAll, verifyBatch } from '../../page/wallet/crypto-bundle.mjs';
import { unhex } from '../../page/wallet/wallet.js';

const N = schnorr.Point.Fn.ORDER;
const INPUTS = 120;
const keyOf = (byte) => new Uint8Array(32).fill(byte);
const signers = [0x11, 0x22, 0x33].map((b) => schnorrSigner(keyOf(b)));
const messageOf = (i) => Uint8Array.from({ length: 32 }, (_, j) => (i * 7 + j) & 0xff);
const aux = () => crypto.getRandomValues(new Uint8Array(32));

// A send's worth of signatures, the inputs' owners mixed as coin selection mixes them.
const signed = signAll(Array.from({ length: INPUTS }, (_, i) => ({ signer: signers[(i * i) % 3], message: messageOf(i), auxRand: aux() })))
  .map((signature, i) => ({ publicKey: signers[(i * i) % 3].publicKey, message: messageOf(i), signature }));

const toBytes = (v) => Uint8Array.from({ length: 32 }, (_, i) => Number((v >> BigInt(8 * (31 - i))) & 0xffn));
const toBig = (b) => b.reduce((v, x) => (v << 8n) | BigInt(x), 0n);
const withS = (item, f) => {
  const signature = item.signature.slice();
  signature.set(toBytes(f(toBig(signature.subarray(32)))), 32);
  return { ...item, signature };
};
const withR = (item, r) => {
  const signature = item.signature.slice();
  signature.set(toBytes(r), 0);
  return { ...item, signature };
};

test('a batch of valid signatures passes, whatever its size and keys', () => {
  const cases = [
    ['one signature', signed.slice(0, 1)],
    ['two of one key', signed.filter((x) => x.publicKey === signers[0].publicKey).slice(0, 2)],
    ['a whole send of three keys', signed],
    ['the same signature twice', [signed[5], signed[5]]],
  ];
  for (const [name, items] of cases) {
    assert.equal(verifyBatch(items), true, name);
    assert.doesNotThrow(() => checkSignatures(items), name);
  }
});

test('one bad signature in a send is caught and named by its input', () => {
  const corrupt = (at, f) => signed.map((item, i) => (i === at ? f(item) : item));
  const cases = [
    ['s one too high, first input', 0, corrupt(0, (x) => withS(x, (s) => (s + 1n) % N))],
    ['s out of range, last input', INPUTS - 1, corrupt(INPUTS - 1, (x) => withS(x, (s) => s + N))],
    ['r of no point', 40, corrupt(40, (x) => withR(x, 5n))],
    ['r at or above the field size', 41, corrupt(41, (x) => withR(x, 2n ** 256n - 1n))],
    ['signed over another message', 77, corrupt(77, (x) => ({ ...x, message: messageOf(1000) }))],
    ['under another owner\'s key', 3, corrupt(3, (x) => ({ ...x, publicKey: x.publicKey === signers[1].publicKey ? signers[2].publicKey : signers[1].publicKey }))],
    // Errors that cancel in a plain sum of the equations: only random weights catch them.
    ['two errors that cancel out', 9, corrupt(9, (x) => withS(x, (s) => (s + 1n) % N)).map((x, i) => (i === 10 ? withS(x, (s) => (s + N - 1n) % N) : x))],
  ];
  for (const [name, bad, items] of cases) {
    assert.equal(verifyBatch(items), false, name);
    assert.throws(() => checkSignatures(items), { message: `sign: the signature of input ${bad} does not verify` }, name);
  }
});

test('the batch check gives the published verdict on every BIP340 verification vector', () => {
  const rows = readFileSync(new URL('../fixtures/bip340-vectors.csv', import.meta.url), 'utf8').trim().split('\n').slice(1);
  for (const row of rows) {
    const [index, , pk, , msg, sig, ok] = row.split(',');
    const item = { publicKey: unhex(pk), message: unhex(msg), signature: unhex(sig) };
    assert.equal(verifyBatch([signed[0], item]), ok === 'TRUE', `#${index}`);
  }
});
