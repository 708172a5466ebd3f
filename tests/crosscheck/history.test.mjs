// The whole account's history and its CSV file against the devnet ledger: a payment in, a send out
// with its change, and a send between own addresses, merged from every address, each transaction once.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from './ledger-process.mjs';

const PHRASE = w.makeMnemonic();
const [MAIN, SECOND] = w.deriveRange(PHRASE, 0, 0, 2);
const [CHANGE] = w.deriveRange(PHRASE, 1, 0, 1);
const [STRANGER] = w.deriveRange(w.makeMnemonic(), 0, 0, 1);
const OWN = [MAIN, SECOND, CHANGE];
const KEYS = new Map([...OWN, STRANGER].map((e) => [e.addr, e.priv]));

let ledger;
const ids = {};
before(async () => {
  ledger = await startLedger({ daaScore: 1000000, funds: [{ address: STRANGER.addr, coins: [{ amount: 900000000, age: 5000 }] }] });
  w.setExplorerBase(ledger.url);
  const send = async (from, to, amount, change) => {
    const { daa } = await w.getDag();
    const coins = new Map([[from.addr, await w.getUtxos(from.addr)]]);
    const { body } = w.buildSendTxHD(KEYS, change.addr, to.addr, amount, w.FEE_DRIB, coins, daa);
    const res = await w.submitTx(body);
    assert.equal(res.status, 200, JSON.stringify(res.data));
    await new Promise((ok) => setTimeout(ok, 20)); // distinct block times, so the order is known
    return res.data.transactionId;
  };
  await ledger.control('daa', { advance: 1000 });
  ids.paidIn = await send(STRANGER, MAIN, 500000000n, STRANGER);
  await ledger.control('daa', { advance: 1000 });
  ids.own = await send(MAIN, SECOND, 100000000n, CHANGE);
  await ledger.control('daa', { advance: 1000 });
  ids.out = await send(SECOND, STRANGER, 12345678n, MAIN);
});
after(() => ledger?.stop());

const own = new Set(OWN.map((e) => e.addr));

test('every address merged newest first, each transaction once, as the account sees it', async () => {
  const txs = await w.historyFeed(OWN.map((e) => e.addr)).take(Infinity);
  const views = txs.map((tx) => w.accountView(tx, own));
  assert.deepEqual(views.map((v) => [v.id, v.direction, v.counterparty, v.amount, v.fee, v.status]), [
    [ids.out, 'out', STRANGER.addr, 12345678n, w.FEE_DRIB, 'confirmed'],
    [ids.own, 'self', '', 500000000n - w.FEE_DRIB, w.FEE_DRIB, 'confirmed'],
    [ids.paidIn, 'in', STRANGER.addr, 500000000n, w.FEE_DRIB, 'confirmed'],
  ]);
  // Only what a page needs is read: one page per address for the newest entry.
  const before = (await ledger.control('stats')).byPath;
  const feed = w.historyFeed(OWN.map((e) => e.addr));
  assert.equal((await feed.take(1)).length, 1);
  const afterOne = (await ledger.control('stats')).byPath;
  const historyReads = (byPath) => Object.entries(byPath).filter(([p]) => p.includes('full-transactions')).reduce((n, [, c]) => n + c, 0);
  assert.equal(historyReads(afterOne) - historyReads(before), OWN.length);
});

test('the CSV file: ISO dates in UTC, plain decimal amounts with a dot, fee and status, fields quoted where needed', async () => {
  const txs = await w.historyFeed(OWN.map((e) => e.addr)).take(Infinity);
  const lines = w.historyCsv(txs.map((tx) => w.accountView(tx, own))).split('\r\n');
  assert.equal(lines[0], 'date,transaction_id,direction,counterparty,amount_tvo,fee_tvo,status');
  assert.equal(lines.length, 5);
  assert.equal(lines[4], '');
  const [date, id, direction, counterparty, amount, fee, status] = lines[1].split(',');
  assert.match(date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual([id, direction, counterparty, amount, fee, status], [ids.out, 'out', STRANGER.addr, '0.12345678', '0.0002', 'confirmed']);
  assert.deepEqual(lines[2].split(',').slice(2, 5), ['self', '', '4.9998']);
  assert.deepEqual(lines[3].split(',').slice(4, 5), ['5']);

  const odd = w.historyCsv([{ id: '=cmd|x', time: null, direction: 'in', counterparty: 'a,"b"', amount: 1n, fee: null, status: '' }]);
  assert.equal(odd.split('\r\n')[1], `,'=cmd|x,in,"a,""b""",0.00000001,,`);
});
