// The wallet screen's kept coins against the devnet ledger: read once, read again only for an
// address whose balance moved, and a send's own coins updated in place, matching the ledger.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import * as w from '../../page/wallet/wallet.js';
import { setAccount } from '../../page/src/state/account.js';
import { fetchCoins, spent } from '../../page/src/screens/wallet/coins.js';
import { startLedger } from './ledger-process.mjs';

const KEY = w.unhex('3c'.repeat(32));
const ADDR = w.addrFromPriv(KEY);
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(4), 0);

const ledger = await startLedger({ funds: [{ address: ADDR, coins: [{ amount: 5000000, count: 30 }] }] });
w.setExplorerBase(ledger.url);
after(() => ledger.stop());

const coinReads = async () => (await ledger.control('stats')).byPath[`/addresses/${ADDR}/utxos`] ?? 0;
const outpoints = (coins) => coins.map((c) => `${c.outpoint.transactionId}:${c.outpoint.index}`).sort();

test('coins are read when a balance moved, not on every look; a send keeps them as the ledger has them', async () => {
  const acct = { type: 'key', keys: [{ addr: ADDR, priv: KEY }], keyByAddr: new Map([[ADDR, KEY]]), primaryAddr: ADDR, funded: [], total: await w.getBalance(ADDR) };
  setAccount(acct);
  await fetchCoins(acct);
  const { coins, daa } = await fetchCoins(acct);
  assert.equal(await coinReads(), 1, 'the same balance: the kept coins');

  // A send of two coins with change, as the send card makes it.
  const request = w.sendRequest(acct.keyByAddr, ADDR, TO, 7000000n, w.FEE_DRIB, coins, daa);
  const { body } = w.buildSendTxHD(acct.keyByAddr, ADDR, TO, 7000000n, w.FEE_DRIB, coins, daa);
  const sent = JSON.parse(w.bjson(body));
  const { status, data } = await w.submitTx(body);
  assert.equal(status, 200);
  // The picked coins are the body's: the request above chose the same ones.
  assert.deepEqual(request.picked.map((p) => p.coin.outpoint.index), sent.transaction.inputs.map((i) => i.previousOutpoint.index));
  spent(acct, request, data.transactionId, ADDR, (await w.getDag()).daa);
  acct.total = await w.getBalance(ADDR);
  const after = await fetchCoins(acct);
  assert.equal(await coinReads(), 1, 'the send was kept in place');
  assert.deepEqual(outpoints(after.coins.get(ADDR)), outpoints(await w.getUtxos(ADDR)));

  // A payment from outside moves the balance: the address is read again.
  await ledger.control('fund', [{ address: ADDR, coins: [{ amount: 1234 }] }]);
  acct.total = await w.getBalance(ADDR);
  const paid = await fetchCoins(acct);
  assert.equal(await coinReads(), 3);
  assert.equal(paid.coins.get(ADDR).length, 30 - 2 + 1 + 1);
});
