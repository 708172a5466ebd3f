// Sends built and signed by the page's wallet library, checked and applied by the devnet ledger.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from './ledger-process.mjs';

const PHRASE = 'void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group space point ten exist slush involve unfold';
const STD = w.deriveRange(PHRASE, 0, 0, 6);
const LEG = w.deriveRangeLegacy(PHRASE, 0, 0, 6);
const [CHANGE] = w.deriveRange(PHRASE, 1, 0, 1);
const OTHER = w.deriveRange('abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about', 0, 0, 4);
const KEYS = new Map([...STD, ...LEG, CHANGE, ...OTHER].map((e) => [e.addr, e.priv]));

// Funds are given by phrase, path and index, so the ledger derives these addresses on its own.
const fund = (path, index, coins) => ({ phrase: PHRASE, path, chain: 0, index, coins });
const GENESIS = {
  daaScore: 1000000,
  funds: [
    fund('standard', 0, [{ amount: 500000000, age: 5000 }]),
    fund('legacy', 0, [{ amount: 300000000, age: 5000 }, { amount: 7000, count: 3, age: 900 }]),
    fund('standard', 1, [{ amount: 250000, count: 5, age: 400 }]),
    fund('legacy', 3, [{ amount: 250000, count: 5, age: 400 }]),
    fund('standard', 2, [{ amount: 10000, count: 400, age: 300 }]),
    fund('legacy', 2, [{ amount: 10000, count: 400, age: 300 }]),
    fund('standard', 5, [{ amount: '9223372036854775807', age: 300 }]),
  ],
};

let ledger;
before(async () => {
  ledger = await startLedger(GENESIS, ['--daa-rate', '0']); // maturity moves only when a test says so
  w.setExplorerBase(ledger.url);
});
after(() => ledger?.stop());

/** Coins of the given addresses as the send flow gathers them, one address after the other. */
async function coinsOf(entries) {
  const map = new Map();
  for (const e of entries) map.set(e.addr, await w.getUtxos(e.addr));
  return map;
}

async function send(from, to, amount, changeAddr = CHANGE.addr) {
  const { daa } = await w.getDag();
  const built = w.buildSendTxHD(KEYS, changeAddr, to, amount, w.FEE_DRIB, await coinsOf(from), daa);
  const res = await w.submitTx(built.body);
  assert.equal(res.status, 200, JSON.stringify(res.data));
  assert.match(res.data.transactionId, /^[0-9a-f]{64}$/);
  return { ...built, id: res.data.transactionId };
}

test('the ledger funded exactly the addresses the page derives, on both schemes', async () => {
  assert.equal(await w.getBalance(STD[0].addr), 500000000n);
  assert.equal(await w.getBalance(LEG[0].addr), 300021000n);
  assert.equal(await w.getBalance(LEG[3].addr), 1250000n);
  assert.equal(await w.getBalance(STD[5].addr), 9223372036854775807n);
});

test('one input: balances move and both parties see the transaction', async () => {
  const to = OTHER[0].addr;
  const { id, body, change } = await send([STD[0]], to, 123456789n);
  assert.equal(body.transaction.inputs.length, 1);
  assert.equal(await w.getBalance(to), 123456789n);
  assert.equal(await w.getBalance(STD[0].addr), 0n);
  assert.equal(await w.getBalance(CHANGE.addr), change);

  for (const [addr, sentByMe] of [[to, false], [STD[0].addr, true]]) {
    const [tx] = await w.getHistory(addr, 0);
    assert.equal(tx.transaction_id, id);
    assert.equal(tx.inputs[0].previous_outpoint_address, STD[0].addr);
    assert.equal(w.exactInt(tx.inputs[0].previous_outpoint_amount), 500000000n);
    assert.equal(tx.outputs[0].script_public_key_address, to);
    assert.ok(sentByMe || tx.outputs.some((o) => o.script_public_key_address === CHANGE.addr));
  }
});

test('inputs from standard and legacy addresses, then the change is spent again once mature', async () => {
  const from = [STD[1], LEG[3], LEG[0]];
  const first = await send(from, OTHER[1].addr, 300400000n);
  assert.equal(first.body.transaction.inputs.length, 3); // 300000000 + two coins of 250000
  assert.equal(first.change, 80000n);
  assert.equal(await w.getBalance(OTHER[1].addr), 300400000n);

  // The change address now holds two change coins made at the current score: not yet spendable.
  const { daa } = await w.getDag();
  const all = (await w.getBalance(CHANGE.addr)) - w.FEE_DRIB;
  const fresh = await coinsOf([CHANGE]);
  assert.throws(() => w.buildSendTxHD(KEYS, CHANGE.addr, OTHER[2].addr, 1000n, w.FEE_DRIB, fresh, daa), /Insufficient mature balance/);
  await ledger.control('daa', { advance: 201 });
  const second = await send([CHANGE], OTHER[2].addr, all, OTHER[3].addr);
  assert.equal(second.body.transaction.inputs.length, 2);
  assert.equal(await w.getBalance(OTHER[2].addr), all);
  assert.equal(await w.getBalance(CHANGE.addr), 0n);
});

test('800 inputs across a standard and a legacy address are accepted', async (t) => {
  const from = [STD[2], LEG[2]];
  const started = performance.now();
  const { body, change } = await send(from, OTHER[3].addr, 800n * 10000n - w.FEE_DRIB);
  const ms = performance.now() - started;
  assert.equal(body.transaction.inputs.length, 800);
  assert.equal(change, 0n);
  assert.equal(await w.getBalance(STD[2].addr), 0n);
  assert.equal(await w.getBalance(LEG[2].addr), 0n);
  t.diagnostic(`800-input send (fetch, build, sign, submit, verify): ${ms.toFixed(0)} ms`);
});

test('amounts above 2^53 travel exactly', async () => {
  const amount = 9223372036854775807n - 2n ** 60n - w.FEE_DRIB;
  await send([STD[5]], OTHER[0].addr, amount);
  assert.equal(await w.getBalance(OTHER[0].addr), 123456789n + amount);
  assert.equal(await w.getBalance(CHANGE.addr), 2n ** 60n);
});
