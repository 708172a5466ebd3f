// Building and signing sends: coin choice, outputs, signatures and the exact-integer body.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { schnorr } from '../../page/wallet/crypto-bundle.mjs';
import * as w from '../../page/wallet/wallet.js';

const PHRASE = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
const [A, B] = w.deriveRange(PHRASE, 0, 0, 2);
const [L] = w.deriveRangeLegacy(PHRASE, 0, 0, 1);
const [CHANGE] = w.deriveRange(PHRASE, 1, 0, 1);
const KEYS = new Map([A, B, L, CHANGE].map((e) => [e.addr, e.priv]));
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(9), 0);
const OUTSIDER = w.encodeAddress('talvo', new Uint8Array(32).fill(8), 0);
const DAA = 10000n;
const FEE = w.FEE_DRIB;

let serial = 0;
const coin = (owner, amount, age = 1000n) => ({
  outpoint: { transactionId: (++serial).toString(16).padStart(64, '0'), index: serial % 3 },
  utxoEntry: { amount, blockDaaScore: DAA - age, scriptPublicKey: { version: 0, scriptPublicKey: w.hex(w.p2pk(w.xonly(KEYS.get(owner)))) } },
});
const build = (coins, amount, to = TO) => w.buildSendTxHD(KEYS, CHANGE.addr, to, amount, FEE, coins, DAA);

/** Checks every signature script against the owner of its coin, over the body's own transaction. */
function verifyBody(body, coins) {
  const byOutpoint = new Map();
  for (const [owner, list] of coins) for (const c of list) byOutpoint.set(c.outpoint.transactionId + ':' + c.outpoint.index, { owner, c });
  const t = body.transaction;
  const spent = t.inputs.map((i) => byOutpoint.get(i.previousOutpoint.transactionId + ':' + i.previousOutpoint.index));
  const tx = {
    inputs: spent.map(({ c }) => ({
      txid: w.unhex(c.outpoint.transactionId), index: c.outpoint.index, amount: c.utxoEntry.amount, scriptVersion: 0, script: w.unhex(c.utxoEntry.scriptPublicKey.scriptPublicKey),
    })),
    outputs: t.outputs.map((o) => ({ amount: o.amount, script: w.unhex(o.scriptPublicKey.scriptPublicKey) })),
  };
  const shared = w.sighashShared(tx);
  t.inputs.forEach((input, i) => {
    const script = w.unhex(input.signatureScript);
    assert.equal(script.length, 66);
    assert.equal(script[65], 1);
    assert.ok(schnorr.verify(script.subarray(1, 65), w.sighash(tx, i, shared), w.xonly(KEYS.get(spent[i].owner))), `input ${i}`);
  });
  return spent.map((s) => s.owner);
}

test('maturity: a coin exactly 200 below the score is not spent, 201 below is', () => {
  assert.throws(() => build(new Map([[A.addr, [coin(A.addr, 10n ** 9n, 200n)]]]), 1000n), { message: 'Insufficient mature balance.' });
  const { body } = build(new Map([[A.addr, [coin(A.addr, 10n ** 9n, 201n)]]]), 1000n);
  assert.equal(body.transaction.inputs.length, 1);
});

test('coins split by the rule the selection uses: spendable minus the fee is exactly what can be sent', () => {
  const coins = new Map([
    [A.addr, [coin(A.addr, 40000n, 201n), coin(A.addr, 7000n, 200n)]],
    [L.addr, [coin(L.addr, 5000n, 0n), coin(L.addr, 30000n, 5000n)]],
  ]);
  const split = w.splitCoins(coins, DAA);
  assert.deepEqual([split.spendableDrib, split.maturingDrib], [70000n, 12000n]);
  assert.deepEqual(split.maturing.map((c) => [c.owner, c.amount]), [[A.addr, 7000n], [L.addr, 5000n]]);
  const max = split.spendableDrib - FEE;
  assert.equal(build(coins, max).body.transaction.inputs.length, 2);
  assert.throws(() => build(coins, max + 1n), { message: 'Insufficient mature balance.' });
});

test('only the keys of the coins a send spends go into its signing request', () => {
  const coins = new Map([
    [A.addr, [coin(A.addr, 5000n)]],
    [L.addr, [coin(L.addr, 10n ** 9n)]],
    [B.addr, [coin(B.addr, 10n ** 9n, 10n)]], // not mature: never spent
  ]);
  const request = w.sendRequest(KEYS, CHANGE.addr, TO, 10n ** 6n, FEE, coins, DAA);
  assert.deepEqual([...request.keys.keys()], [L.addr]);
  assert.deepEqual(request.picked.map((c) => c.owner), [L.addr]);
  assert.deepEqual(request.outputs[1].script, w.p2pk(w.xonly(CHANGE.priv)));
  assert.throws(() => w.sendRequest(KEYS, OUTSIDER, TO, 10n ** 6n, FEE, coins, DAA), { message: `No key for ${OUTSIDER}` });
});

test('nothing above 2^64 - 1 drib is written', () => {
  const U64_MAX = 2n ** 64n - 1n;
  assert.equal(w.U64_MAX, U64_MAX);
  const full = new Map([[A.addr, [coin(A.addr, U64_MAX), coin(A.addr, U64_MAX)]]]);
  // 99999999999999999999 was once written as 7766279631452241919.
  assert.throws(() => build(full, 99999999999999999999n), /Amount too large/);
  assert.throws(() => build(full, U64_MAX - FEE + 1n), /Amount too large/);
  const script = w.p2pk(new Uint8Array(32));
  assert.throws(() => w.sighashShared({ inputs: [], outputs: [{ amount: U64_MAX + 1n, script }] }), /does not fit in 64 bits/);
  const { body } = build(new Map([[A.addr, [coin(A.addr, U64_MAX)]]]), U64_MAX - FEE);
  assert.equal(body.transaction.outputs[0].amount, U64_MAX - FEE);
});

test('change above 1000 drib gets an output to the change address, 1000 or less is left as fee', () => {
  for (const [extra, outputs] of [[1000n, 1], [1001n, 2]]) {
    const coins = new Map([[A.addr, [coin(A.addr, 50000n + FEE + extra)]]]);
    const { body, change } = build(coins, 50000n);
    assert.equal(change, extra);
    const outs = body.transaction.outputs;
    assert.equal(outs.length, outputs);
    assert.deepEqual(outs[0], { amount: 50000n, scriptPublicKey: { version: 0, scriptPublicKey: '20' + '09'.repeat(32) + 'ac' } });
    if (outputs === 2) assert.deepEqual(outs[1].scriptPublicKey.scriptPublicKey, w.hex(w.p2pk(w.xonly(CHANGE.priv))));
  }
});

test('800 inputs at most: the 800th coin must reach the target', () => {
  const coins = new Map([[A.addr, Array.from({ length: 801 }, () => coin(A.addr, 1000n))]]);
  const { body } = build(coins, 800n * 1000n - FEE);
  assert.equal(body.transaction.inputs.length, 800);
  assert.equal(body.transaction.outputs.length, 1);
  assert.throws(() => build(coins, 800n * 1000n - FEE + 1n), {
    message: 'This wallet holds many tiny coins, so this amount cannot fit in one transaction. Press "Consolidate coins" first, or send a smaller amount.',
  });
});

test('coin choice: a small send spends small coins, leaving the least change to mature', () => {
  const TVO = 100000000n;
  const cases = [
    // spendable coins, amount sent (the fee comes on top), coins spent
    { coins: [1500n * TVO, 100000n, 100000n, 100000n], amount: 1n, spent: [100000n] }, // not the 1500 TVO coin
    { coins: [900000n, 50000n, 30000n, 25000n], amount: 5000n, spent: [25000n] }, // the smallest single coin that covers
    { coins: [1500n * TVO, 15000n, 12000n], amount: 7000n, spent: [15000n, 12000n] }, // smaller coins cover it exactly
    { coins: [60000n, 50000n, 45000n, 12000n], amount: 80000n, spent: [60000n, 45000n] }, // the last coin no larger than needed
    { coins: [40000n, 20000n, 20000n], amount: 20000n, spent: [40000n] }, // same change: fewer inputs
    { coins: [50000n, 9000n, 8000n, 7000n], amount: 20000n, spent: [50000n] }, // the small ones fall short
    { coins: [9000n, 8000n, 7000n, 6000n], amount: 10000n, spent: [9000n, 8000n, 7000n, 6000n] },
    { coins: [9000n, 8000n], amount: 10000n, error: 'Insufficient mature balance.' },
  ];
  for (const { coins, amount, spent, error } of cases) {
    const map = new Map([[A.addr, coins.map((amt) => coin(A.addr, amt))]]);
    const label = `${coins.join(' ')} for ${amount}`;
    if (error) {
      assert.throws(() => w.sendRequest(KEYS, CHANGE.addr, TO, amount, FEE, map, DAA), { message: error }, label);
      continue;
    }
    const { picked, change } = w.sendRequest(KEYS, CHANGE.addr, TO, amount, FEE, map, DAA);
    assert.deepEqual(picked.map((c) => c.amount), spent, label);
    assert.equal(change, spent.reduce((a, b) => a + b) - amount - FEE, label);
  }
});

test('coin choice: of equal coins that each cover the send, the first gathered ends it', () => {
  const first = coin(A.addr, 50000n);
  const coins = new Map([[A.addr, [coin(A.addr, 90000n), first, coin(A.addr, 50000n)]], [B.addr, [coin(B.addr, 50000n), coin(B.addr, 10000n)]]]);
  assert.deepEqual(w.sendRequest(KEYS, CHANGE.addr, TO, 25000n, FEE, coins, DAA).picked.map((c) => c.coin), [first]);
});

test('maturing coins: how far the DAA score has to go until the last of them is spendable', () => {
  const coins = new Map([[A.addr, [coin(A.addr, 5000n, 201n), coin(A.addr, 6000n, 200n), coin(A.addr, 7000n, 20n)]]]);
  assert.deepEqual(Object.entries(w.splitCoins(coins, DAA)).filter(([k]) => k !== 'spendable' && k !== 'maturing'),
    [['spendableDrib', 5000n], ['maturingDrib', 13000n], ['maturingDaa', 181n]]);
  assert.equal(w.splitCoins(new Map([[A.addr, [coin(A.addr, 5000n)]]]), DAA).maturingDaa, 0n);
});

test('largest coins first; equal amounts keep map and list order; each input signed by its owner', () => {
  const coins = new Map([
    [A.addr, [coin(A.addr, 5000n), coin(A.addr, 7000n), coin(A.addr, 5000n, 10n)]],
    [L.addr, [coin(L.addr, 5000n), coin(L.addr, 9000n)]],
    [B.addr, [coin(B.addr, 5000n)]],
  ]);
  const { body } = build(coins, 30000n - FEE);
  const ids = body.transaction.inputs.map((i) => BigInt('0x' + i.previousOutpoint.transactionId));
  const [a5, a7, , l5, l9, b5] = [...coins.values()].flat().map((c) => BigInt('0x' + c.outpoint.transactionId));
  assert.deepEqual(ids, [l9, a7, a5, l5, b5]);
  assert.deepEqual(verifyBody(body, coins), [L.addr, A.addr, A.addr, L.addr, B.addr]);
});

test('sending to one of the own addresses is allowed', () => {
  const coins = new Map([[A.addr, [coin(A.addr, 10n ** 8n)]]]);
  const { body } = build(coins, 10n ** 7n, B.addr.toUpperCase());
  assert.equal(body.transaction.outputs[0].scriptPublicKey.scriptPublicKey, w.hex(w.p2pk(w.xonly(B.priv))));
});

test('the builder pays only an exact standard talvo address, whatever the caller checked', () => {
  const coins = new Map([[A.addr, [coin(A.addr, 10n ** 8n)]]]);
  const cases = [
    [w.encodeAddress('talvo', new Uint8Array(32), 1), /^Recipient must be a standard talvo address\.$/],
    [w.encodeAddress('talvo', new Uint8Array(33), 0), /^A TALVO address has 67 characters/],
    [w.encodeAddress(`${TO}\u2028memo:talvo`, new Uint8Array(32).fill(5), 0), /invisible character/],
    [w.encodeAddress('kaspa', new Uint8Array(32).fill(9), 0), /must start with "talvo:"/],
  ];
  for (const [to, message] of cases) assert.throws(() => build(coins, 1000n, to), { message }, JSON.stringify(to));
});

test('amounts above 2^53 stay exact from the coin to the body text', () => {
  const big = 2n ** 60n + 7n;
  const c = coin(A.addr, big);
  c.utxoEntry.amount = big.toString(); // as a digit string from the explorer
  const coins = new Map([[A.addr, [c]]]);
  const { body, change } = build(coins, 2n ** 55n + 1n);
  assert.equal(change, big - 2n ** 55n - 1n - FEE);
  const text = w.bjson(body);
  assert.ok(text.includes('"outputs":[{"amount":36028797018963969,'));
  assert.ok(text.includes(`{"amount":${change},`));
  assert.ok(text.startsWith('{"transaction":{"version":0,"inputs":[{"previousOutpoint":{"transactionId":"'));
  assert.ok(text.endsWith(',"lockTime":0,"subnetworkId":"' + '0'.repeat(40) + '"},"allowOrphan":false}'));
  assert.doesNotMatch(text, /\s/);
});

test('bjson: exact integers, standard JSON for the rest', () => {
  const cases = [
    [{ a: 12345678901234567890123n, b: [1, 'x"y', null, true], c: { d: 0n } }, '{"a":12345678901234567890123,"b":[1,"x\\"y",null,true],"c":{"d":0}}'],
    [[], '[]'],
    ['\u2028', JSON.stringify('\u2028')],
  ];
  for (const [value, text] of cases) assert.equal(w.bjson(value), text);
});

test('the signing worker gets only the spent coins\' keys, is ended after its answer, and after its time limit', async (t) => {
  // A stand-in for the page's Worker: it records what it was sent and answers as told.
  const workers = [];
  globalThis.Worker = class {
    constructor(url) {
      this.url = String(url);
      this.ended = false;
      workers.push(this);
    }
    postMessage(request) {
      this.request = request;
      if (this.answer) queueMicrotask(() => this.onmessage({ data: this.answer(request) }));
    }
    terminate() { this.ended = true; }
  };
  t.after(() => {
    delete globalThis.Worker;
    w.setSigningTimeLimit(w.SIGNING_TIME_LIMIT_MS);
  });
  const coins = new Map([[A.addr, [coin(A.addr, 10n ** 8n)]], [B.addr, [coin(B.addr, 5000n)]]]);
  const offThread = () => w.buildSendTxOffThread(KEYS, CHANGE.addr, TO, 10n ** 7n, FEE, coins, DAA);

  w.prepareSigningWorker();
  workers[0].answer = (request) => ({ result: { signedWith: [...request.keys.keys()] } });
  assert.deepEqual(await offThread(), { signedWith: [A.addr] });
  assert.ok(workers[0].url.endsWith('/wallet.js') && workers[0].ended);
  assert.equal(workers.length, 1, 'the prepared worker signed');

  w.setSigningTimeLimit(50);
  await assert.rejects(offThread(), { message: 'Signing did not finish in time. Nothing was sent; try again.' });
  assert.equal(workers.length, 2);
  assert.ok(workers[1].ended);
});
