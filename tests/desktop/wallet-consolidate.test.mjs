// "Consolidate coins" in the real window: the review, the first transaction made on the signing
// worker and taken by the ledger, Stop before the next, and the card telling what is left.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';
import * as w from '../../page/wallet/wallet.js';

const KEY = '6b'.repeat(32);
const ADDR = w.addrFromPriv(w.unhex(KEY));
const COINS = 1700; // three transactions: 800, 800 and 100 coins

test('desktop mode: consolidate reviews the plan, sends whole transactions and stops between them when asked', { skip: missingPrerequisite() }, async (t) => {
  let ledger;
  const win = await openWindow({
    // The ledger's DAA score stands still, so a merged coin stays maturing and the count left is fixed.
    start: async () => [(ledger = await startLedger({ funds: [{ address: ADDR, coins: [{ amount: 100000, count: COINS }] }] }, ['--daa-rate', '0']))],
  });
  t.after(win.close);
  const { session } = win;
  w.setExplorerBase(ledger.url);
  await session.setScriptTimeout(120000);
  const js = (script, ...args) => session.execute(script, args);
  await session.executeAsync(`const [url, done] = arguments; import('./wallet.js').then((lib) => {
    lib.setExplorerBase(url);
    lib.setSigningTimeLimit(300000);
    done();
  });`, [ledger.url]);
  const toastAfter = async (action) => {
    await js(`document.getElementById('toast').textContent = ''`);
    await action();
    return waitFor(() => js(`return document.getElementById('toast').textContent`), 300000, 'the toast');
  };

  await session.click('#nav-wallet');
  await js(`document.getElementById('w-import-card').hidden = false`);
  await js(`document.getElementById('w-impkey').value = arguments[0]; document.getElementById('w-imppass').value = document.getElementById('w-imppass2').value = 'desktop pass 1'`, KEY);
  assert.equal(await toastAfter(() => session.click('#w-import-btn')), 'Wallet imported.');
  await waitFor(() => js(`return !document.getElementById('w-consolidate-btn').hidden && !document.getElementById('w-consolidate-row').hidden`), 60000, 'the Consolidate coins button');

  await session.click('#w-consolidate-btn');
  await waitFor(() => js(`return document.getElementById('modal').open`), 60000, 'the review');
  assert.match(await js(`return document.getElementById('modal-text').textContent`), /^Transactions: 3 .*\nCoins merged: 1700 of 1700\nTotal fee: 0\.0006 TVO\nCoins there will be: 3\n/);
  const stopped = await toastAfter(async () => {
    await session.click('#modal-ok');
    await session.click('#w-consolidate-stop');
  });
  assert.equal(stopped, 'Consolidation stopped: Stop was pressed.');
  assert.equal((await w.getUtxos(ADDR)).length, COINS - 800 + 1);
  await win.waitText('w-consolidate-status', 'Consolidation stopped (Stop was pressed): 1 of 3 transactions sent, fees 0.0002 TVO; 900 coins left to merge.', 60000);
});
