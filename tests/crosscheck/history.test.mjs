// The whole account's history and its CSV file against the devnet ledger: a payment in, a send out
// with its change, and a send between own addresses, merged from every address, each transaction once.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { historyAddresses, openPhraseAccount, scanAccount } from '../../page/src/state/scan.js';
import { setAccount } from '../../page/src/state/account.js';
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
const send = async (from, to, amount, change) => {
  const { daa } = await w.getDag();
  const coins = new Map([[from.addr, await w.getUtxos(from.addr)]]);
  const { body } = w.buildSendTxHD(KEYS, change.addr, to.addr, amount, w.FEE_DRIB, coins, daa);
  const res = await w.submitTx(body);
  assert.equal(res.status, 200, JSON.stringify(res.data));
  await new Promise((ok) => setTimeout(ok, 20)); // distinct block times, so the order is known
  return res.data.transactionId;
};
before(async () => {
  ledger = await startLedger({ daaScore: 1000000, funds: [{ address: STRANGER.addr, coins: [{ amount: 900000000, age: 5000 }] }] });
  w.setExplorerBase(ledger.url);
  w.setDelayScale(0.001);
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
  assert.equal(lines[0], 'date,transaction_id,direction,counterparty,amount_tvo,fee_tvo,status,received_by');
  assert.equal(lines.length, 5);
  assert.equal(lines[4], '');
  const [date, id, direction, counterparty, amount, fee, status, receivedBy] = lines[1].split(',');
  assert.match(date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual([id, direction, counterparty, amount, fee, status, receivedBy], [ids.out, 'out', STRANGER.addr, '0.12345678', '0.0002', 'confirmed', '']);
  assert.deepEqual(lines[2].split(',').slice(2, 5), ['self', '', '4.9998']);
  // A payment in names who paid and which of the wallet's addresses received.
  assert.deepEqual(lines[3].split(',').slice(2, 8), ['in', STRANGER.addr, '5', '0.0002', 'confirmed', MAIN.addr]);

  const odd = w.historyCsv([{ id: '=cmd|x', time: null, direction: 'in', counterparty: 'a,"b"', amount: 1n, fee: null, status: '', receivedBy: '' }]);
  assert.equal(odd.split('\r\n')[1], `,'=cmd|x,in,"a,""b""",0.00000001,,,`);
});

test('a field a spreadsheet would read as a formula is defused, whatever character starts it', () => {
  const cases = [
    ['=1+1', "'=1+1"],
    ['+1+1', "'+1+1"],
    ['-1+1', "'-1+1"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\t=1+1', "'\t=1+1"],
    ['\r=1+1', `"'\r=1+1"`],
    ['1+1', '1+1'],
  ];
  for (const [text, field] of cases) {
    const csv = w.historyCsv([{ id: text, time: null, direction: 'in', counterparty: text, amount: 1n, fee: null, status: '', receivedBy: text }]);
    assert.equal(csv.slice(csv.indexOf('\r\n') + 2, -2), `,${field},in,${field},0.00000001,,,${field}`, JSON.stringify(text));
  }
});

test('the history the card and the export read holds change addresses and addresses discovery found beyond those handed out', async () => {
  const [FAR] = w.deriveRange(PHRASE, 0, 30, 1);
  KEYS.set(FAR.addr, FAR.priv);
  await ledger.control('daa', { advance: 1000 });
  ids.far = await send(STRANGER, FAR, 200000000n, STRANGER);
  await ledger.control('daa', { advance: 1000 });
  ids.fromChange = await send(CHANGE, STRANGER, 1000000n, CHANGE);
  // The wallet opened as an import is: nothing known, the addresses discovered.
  const acct = openPhraseAccount(PHRASE);
  await scanAccount();
  const txs = await w.historyFeed(historyAddresses(acct)).take(Infinity);
  setAccount(null);
  assert.deepEqual(txs.map((tx) => tx.transaction_id), [ids.fromChange, ids.far, ids.out, ids.own, ids.paidIn]);
});
