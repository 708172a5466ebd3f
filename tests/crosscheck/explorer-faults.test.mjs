// The page's explorer client against the devnet ledger's injected faults, and the ledger's CORS.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from './ledger-process.mjs';

const ADDR = 'talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy';
const BALANCE_PATH = `/addresses/${ADDR}/balance`;

let ledger;
before(async () => {
  ledger = await startLedger({ funds: [{ address: ADDR, coins: [{ amount: '9007199254740993', age: 300 }, { amount: 5 }] }] });
  w.setExplorerBase(ledger.url);
  w.setDelayScale(0.1);
});
after(() => ledger?.stop());
beforeEach(() => ledger.control('faults', { reset: true }));

const requestsTo = async (path) => (await ledger.control('stats')).byPath[path] ?? 0;

test('scripted 429 and 500 answers are retried; the third attempt reads the balance', async () => {
  const before = await requestsTo(BALANCE_PATH);
  await ledger.control('faults', { next: [429, 500] });
  assert.equal(await w.getBalance(ADDR), 9007199254740998n);
  assert.equal(await requestsTo(BALANCE_PATH), before + 3);
});

test('failures the client cannot read surface as its errors', async () => {
  await ledger.control('faults', { next: ['nonjson', 'nonjson', 'nonjson'] });
  await assert.rejects(w.getBalance(ADDR), SyntaxError);

  await ledger.control('faults', { share500: 1 });
  await assert.rejects(w.getDag(), { message: 'HTTP 500' });
  assert.equal(await w.getBlueScore(), null);
  assert.equal(await w.getHistory(ADDR, 0), null);

  await ledger.control('faults', { reset: true, next: [400] });
  const res = await w.submitTx({ transaction: {}, allowOrphan: false });
  assert.equal(res.status, 400);
  assert.equal(res.data.detail, 'injected fault 400');
});

test('a hung or slow answer is cut off by the per-attempt time-out', async () => {
  await ledger.control('faults', { next: ['hang'] });
  await assert.rejects(w.apiGet('/info/blockdag', 200, 1), /timed out|abort/i);
  await ledger.control('faults', { latencyMs: 400 });
  const started = performance.now();
  await assert.rejects(w.apiGet('/info/blockdag', 150, 2));
  assert.ok(performance.now() - started < 1000);
  await ledger.control('faults', { latencyMs: 0 }); // also releases the hung request
  assert.ok((await w.getDag()).daa > 0n);
});

test('amounts and scores sent as digit strings read as the same exact integers', async () => {
  const plain = { coins: await w.getUtxos(ADDR), dag: await w.getDag() };
  await ledger.control('faults', { stringNumbers: true });
  const raw = await (await fetch(ledger.url + BALANCE_PATH)).json();
  assert.equal(raw.balance, '9007199254740998');
  assert.equal(await w.getBalance(ADDR), 9007199254740998n);
  const coins = await w.getUtxos(ADDR);
  assert.deepEqual(coins.map((c) => c.utxoEntry.amount), plain.coins.map((c) => c.utxoEntry.amount));
  assert.deepEqual(coins.map((c) => c.utxoEntry.blockDaaScore), plain.coins.map((c) => c.utxoEntry.blockDaaScore));
  assert.equal(typeof (await w.getDag()).daa, 'bigint');
});

test('CORS lets any origin read the API but not the devnet controls', async () => {
  const preflight = await fetch(ledger.url + '/transactions', {
    method: 'OPTIONS',
    headers: { Origin: 'talvo-app://app', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' },
  });
  assert.equal(preflight.status, 204);
  assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
  assert.match(preflight.headers.get('access-control-allow-methods'), /POST/);
  assert.match(preflight.headers.get('access-control-allow-headers'), /Content-Type/i);
  const get = await fetch(ledger.url + `/addresses/${encodeURIComponent(ADDR)}/utxos`, { headers: { Origin: 'talvo-app://app' } });
  assert.equal(get.headers.get('access-control-allow-origin'), '*');

  const control = await fetch(ledger.url + '/_devnet/faults', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: '{"hang":true}' });
  assert.equal(control.status, 415);
  assert.equal(control.headers.get('access-control-allow-origin'), null);
  assert.equal((await ledger.control('faults')).hang, false);
});
