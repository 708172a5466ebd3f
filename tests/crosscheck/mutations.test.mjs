// Any single changed byte in a signed send makes the devnet ledger refuse it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from './ledger-process.mjs';

const PHRASE = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
const [STD] = w.deriveRange(PHRASE, 0, 0, 1);
const [LEG] = w.deriveRangeLegacy(PHRASE, 0, 0, 1);
const [CHANGE] = w.deriveRange(PHRASE, 1, 0, 1);
const KEYS = new Map([STD, LEG, CHANGE].map((e) => [e.addr, e.priv]));
const TO = w.deriveRange('abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about', 0, 0, 1)[0].addr;

let ledger;
let coins;
let daa;
before(async () => {
  ledger = await startLedger({
    funds: [
      { phrase: PHRASE, path: 'standard', coins: [{ amount: 40000000, age: 500 }, { amount: 30000000, count: 2, age: 500 }] },
      { phrase: PHRASE, path: 'legacy', coins: [{ amount: 60000000, age: 500 }] },
    ],
  });
  w.setExplorerBase(ledger.url);
  coins = new Map([[STD.addr, await w.getUtxos(STD.addr)], [LEG.addr, await w.getUtxos(LEG.addr)]]);
  daa = (await w.getDag()).daa;
});
after(() => ledger?.stop());

// 60000000 (legacy) + 40000000 + 30000000 (standard): three inputs, two outputs.
const build = (coinMap = coins) => w.buildSendTxHD(KEYS, CHANGE.addr, TO, 110000000n, w.FEE_DRIB, coinMap, daa).body;

/** Flips the low bit of byte `at` of a hex text. */
function flipHex(text, at) {
  const bytes = w.unhex(text);
  bytes[at] ^= 0x01;
  return w.hex(bytes);
}

/** Every single-byte change of every signed field: [name, mutate(transaction)]. */
function byteMutations(t) {
  const out = [];
  const sweep = (name, bytes, mutate) => {
    for (let at = 0; at < bytes; at++) out.push([`${name} byte ${at}`, (tx) => mutate(tx, at)]);
  };
  t.inputs.forEach((_, i) => {
    sweep(`input ${i} signature script`, 66, (tx, at) => { tx.inputs[i].signatureScript = flipHex(tx.inputs[i].signatureScript, at); });
    sweep(`input ${i} outpoint id`, 32, (tx, at) => { tx.inputs[i].previousOutpoint.transactionId = flipHex(tx.inputs[i].previousOutpoint.transactionId, at); });
    sweep(`input ${i} outpoint index`, 4, (tx, at) => { tx.inputs[i].previousOutpoint.index ^= 1 << (8 * at); });
  });
  t.outputs.forEach((_, o) => {
    sweep(`output ${o} amount`, 8, (tx, at) => { tx.outputs[o].amount ^= 1n << BigInt(8 * at); });
    sweep(`output ${o} script`, 34, (tx, at) => { tx.outputs[o].scriptPublicKey.scriptPublicKey = flipHex(tx.outputs[o].scriptPublicKey.scriptPublicKey, at); });
  });
  return out;
}

const REARRANGEMENTS = [
  ['two inputs swapped', (t) => { [t.inputs[0], t.inputs[1]] = [t.inputs[1], t.inputs[0]]; }],
  ['outputs swapped', (t) => { t.outputs.reverse(); }],
  ['an output dropped', (t) => { t.outputs.pop(); }],
  ['an input dropped', (t) => { t.inputs.pop(); }],
  ['sequence', (t) => { t.inputs[0].sequence = 1; }],
  ['output script version', (t) => { t.outputs[0].scriptPublicKey.version = 1; }],
];

test('every single-byte change of a signed send is refused with a reason', async () => {
  const original = build();
  const mutations = [...byteMutations(original.transaction), ...REARRANGEMENTS];
  for (const [name, mutate] of mutations) {
    const body = structuredClone(original);
    mutate(body.transaction);
    assert.notEqual(w.bjson(body), w.bjson(original), name);
    const res = await w.submitTx(body);
    assert.equal(res.status, 400, `${name} was not refused`);
    assert.ok(typeof res.data.detail === 'string' && res.data.detail.length > 0, name);
  }
  const res = await w.submitTx(original);
  assert.equal(res.status, 200, `the unmutated send is accepted: ${JSON.stringify(res.data)}`);
  assert.equal(await w.getBalance(TO), 110000000n);
});

test('a signature made over a wrong spent amount or script is refused', async () => {
  await ledger.control('fund', [{ phrase: PHRASE, path: 'legacy', coins: [{ amount: 5000000, age: 500 }] }]);
  const fresh = new Map([[LEG.addr, await w.getUtxos(LEG.addr)]]);
  for (const [name, lie] of [
    ['amount', (c) => { c.utxoEntry.amount += 1n; }],
    ['script', (c) => { c.utxoEntry.scriptPublicKey.scriptPublicKey = w.hex(w.p2pk(w.xonly(STD.priv))); }],
  ]) {
    const lied = structuredClone(fresh);
    lie(lied.get(LEG.addr)[0]);
    // The score of now: the fresh coin's age counts from the funding, not from this file's start.
    const body = w.buildSendTxHD(KEYS, CHANGE.addr, TO, 1000000n, w.FEE_DRIB, lied, (await w.getDag()).daa).body;
    const res = await w.submitTx(body);
    assert.equal(res.status, 400, name);
    assert.match(res.data.detail, /signature does not verify/, name);
  }
});

test('malformed bodies are refused, not crashed on', async () => {
  for (const text of ['', 'not json', '[]', '{"transaction":{},"allowOrphan":false}', '{"transaction":null}']) {
    const res = await fetch(ledger.url + '/transactions', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: text });
    assert.equal(res.status, 400, text);
    assert.ok((await res.json()).detail, text);
  }
});
