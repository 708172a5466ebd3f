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

/** Flips one bit of byte `at` of a hex field. */
function flipHex(text, at) {
  const bytes = w.unhex(text);
  bytes[at < 0 ? bytes.length + at : at] ^= 0x01;
  return w.hex(bytes);
}

const MUTATIONS = [
  ['signature, first byte (input 0)', (t) => { t.inputs[0].signatureScript = flipHex(t.inputs[0].signatureScript, 1); }],
  ['signature, middle byte (input 1)', (t) => { t.inputs[1].signatureScript = flipHex(t.inputs[1].signatureScript, 33); }],
  ['signature, last byte (input 2)', (t) => { t.inputs[2].signatureScript = flipHex(t.inputs[2].signatureScript, 64); }],
  ['signature script push opcode', (t) => { t.inputs[0].signatureScript = flipHex(t.inputs[0].signatureScript, 0); }],
  ['signature hash type', (t) => { t.inputs[1].signatureScript = flipHex(t.inputs[1].signatureScript, -1); }],
  ['outpoint transaction id, first byte', (t) => { t.inputs[0].previousOutpoint.transactionId = flipHex(t.inputs[0].previousOutpoint.transactionId, 0); }],
  ['outpoint transaction id, last byte', (t) => { t.inputs[2].previousOutpoint.transactionId = flipHex(t.inputs[2].previousOutpoint.transactionId, -1); }],
  ['outpoint index', (t) => { t.inputs[1].previousOutpoint.index ^= 1; }],
  ['two inputs swapped', (t) => { [t.inputs[0], t.inputs[1]] = [t.inputs[1], t.inputs[0]]; }],
  ['recipient amount, lowest byte', (t) => { t.outputs[0].amount ^= 1n; }],
  ['recipient amount, highest byte', (t) => { t.outputs[0].amount += 1n << 56n; }],
  ['change amount', (t) => { t.outputs[1].amount -= 1n; }],
  ['recipient script key byte', (t) => { t.outputs[0].scriptPublicKey.scriptPublicKey = flipHex(t.outputs[0].scriptPublicKey.scriptPublicKey, 5); }],
  ['change script opcode', (t) => { t.outputs[1].scriptPublicKey.scriptPublicKey = flipHex(t.outputs[1].scriptPublicKey.scriptPublicKey, -1); }],
  ['output script version', (t) => { t.outputs[0].scriptPublicKey.version = 1; }],
  ['outputs swapped', (t) => { t.outputs.reverse(); }],
  ['an output dropped', (t) => { t.outputs.pop(); }],
  ['sequence', (t) => { t.inputs[0].sequence = 1; }],
];

test('every single mutation of a signed send is refused with a reason', async () => {
  const original = build();
  for (const [name, mutate] of MUTATIONS) {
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
    const body = w.buildSendTxHD(KEYS, CHANGE.addr, TO, 1000000n, w.FEE_DRIB, lied, daa + 1000n).body;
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
