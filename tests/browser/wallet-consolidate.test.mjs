// "Consolidate coins" in browser mode against a devnet ledger that checks every transaction: the
// review, a Stop between transactions, a restart that shows what was sent and what is left, and the
// merge finished from there.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';
import { PASSWORD, importText, openWallet, toastOf } from '../lib/wallet-page.mjs';
import * as w from '../../page/wallet/wallet.js';

const KEY = '5e'.repeat(32);
const ADDR = w.addrFromPriv(w.unhex(KEY));
const COINS = 2000; // three transactions: 800, 800 and 400 coins
const COIN = 100000n;
const SMALL_KEY = '6f'.repeat(32);
const SMALL_ADDR = w.addrFromPriv(w.unhex(SMALL_KEY));

let ledger;
const suite = browserSuite({ start: async () => {
  ledger = await startLedger({ funds: [
    { address: ADDR, coins: [{ amount: Number(COIN), count: COINS }] },
    { address: SMALL_ADDR, coins: [{ amount: Number(COIN), count: 800 }] },
  ] }, ['--daa-rate', '0']); // a merged coin stays maturing, so what is left to merge is fixed
  w.setExplorerBase(ledger.url);
  return [ledger];
} });

const text = (page, id) => page.$eval(`#${id}`, (el) => el.textContent);
const coinsAt = async (address) => (await w.getUtxos(address)).length;
const submits = async () => (await ledger.control('stats')).byPath['/transactions'] ?? 0;

async function openKeyWallet(t, key, storage) {
  const page = await openWallet(t, suite, { ledgerUrl: ledger.url, storage });
  await page.evaluate(async () => (await import('./wallet.js')).setSigningTimeLimit(300000));
  if (storage) {
    await page.fill('#w-pass', PASSWORD);
    await page.click('#w-unlock-btn');
  } else assert.equal((await importText(page, key))[1], 'ok');
  return page;
}

test('offered only while one transaction cannot spend every mature coin, and named where a send falls short', async (t) => {
  const page = await openKeyWallet(t, SMALL_KEY);
  await page.waitForFunction(() => document.getElementById('w-avail').textContent !== '');
  assert.equal(await page.$eval('#w-consolidate-row', (el) => el.hidden), true, '800 coins fit in one transaction');
  const many = await openKeyWallet(t, KEY);
  await many.waitForSelector('#w-consolidate-btn:visible', { timeout: 60000 });
  await many.fill('#w-to', w.encodeAddress('talvo', new Uint8Array(32).fill(3), 0));
  await many.fill('#w-amt', '1000');
  const [error] = await toastOf(many, () => many.click('#w-send-btn'), 60000);
  assert.match(error, /Press "Consolidate coins" first/);
});

test('consolidate: the review, a Stop after the first transaction, a restart that tells it, then the rest', async (t) => {
  const page = await openKeyWallet(t, KEY);
  await page.waitForSelector('#w-consolidate-btn:visible', { timeout: 60000 });
  await page.click('#w-consolidate-btn');
  await page.waitForSelector('#modal[open]', { timeout: 60000 });
  assert.equal(await text(page, 'modal-text'), [
    'Transactions: 3 (at most 800 coins each, each to a new address of this wallet)',
    `Coins merged: ${COINS} of ${COINS}`,
    'Total fee: 0.0006 TVO',
    'Coins there will be: 3',
    'You can stop between transactions; each one is sent whole or not at all.',
  ].join('\n'));
  const before = await submits();
  // Stop pressed while the first transaction is made: it is still sent whole, and no other starts.
  await page.click('#modal-ok');
  await page.click('#w-consolidate-stop');
  const [stopped, kind] = await toastOf(page, async () => {}, 300000);
  assert.deepEqual([stopped, kind], ['Consolidation stopped: Stop was pressed.', 'err']);
  assert.equal(await submits(), before + 1);
  assert.equal(await coinsAt(ADDR), COINS - 800 + 1);
  assert.equal(await w.getBalance(ADDR), COIN * BigInt(COINS) - w.FEE_DRIB);

  // A restart: the stored wallet and the record only, opened on a fresh tab.
  const storage = await page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
  const again = await openKeyWallet(t, KEY, storage);
  await again.waitForFunction(() => /left to merge/.test(document.getElementById('w-consolidate-status').textContent), null, { timeout: 60000 });
  assert.equal(await text(again, 'w-consolidate-status'),
    'Consolidation stopped (Stop was pressed): 1 of 3 transactions sent, fees 0.0002 TVO; 1200 coins left to merge.');

  await again.click('#w-consolidate-btn');
  await again.waitForSelector('#modal[open]', { timeout: 60000 });
  assert.match(await text(again, 'modal-text'), /^Transactions: 2 .*\nCoins merged: 1200 of 1201\n/);
  const [done] = await toastOf(again, () => again.click('#modal-ok'), 600000);
  assert.equal(done, 'Coins consolidated.');
  assert.equal(await text(again, 'w-consolidate-status'), 'Consolidation done: 2 of 2 transactions sent, fees 0.0004 TVO.');
  assert.equal(await coinsAt(ADDR), 3);
  assert.equal(await w.getBalance(ADDR), COIN * BigInt(COINS) - 3n * w.FEE_DRIB);
});
