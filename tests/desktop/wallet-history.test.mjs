// The wallet's history export and receive QR in the real window against the devnet ledger: the CSV file
// is saved where the platform's save dialog says (answered through the test-only switch) and holds the
// ledger's transactions; the QR is drawn, module for module, after lock and unlock and after other screens.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import * as wallet from '../../page/wallet/wallet.js';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';

const skip = missingPrerequisite();
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));
const EXPLORER_PORT = new URL(PROFILE.explorerApi).port;
const PASSWORD = 'history pass 7';
const KEY_HEX = '5f'.repeat(32);
const KEY_ADDR = wallet.addrFromPriv(wallet.unhex(KEY_HEX));
const PAYER_KEY = wallet.unhex('6a'.repeat(32));
const PAYER = wallet.addrFromPriv(PAYER_KEY);
const WAIT_MS = 60000;
/** Where the save dialog answers the export goes. */
const EXPORT_FILE = join(tmpdir(), `talvo-history-export-${process.pid}.csv`);

describe('wallet history export and receive QR in the desktop window', { skip }, () => {
  let ledger;
  const paid = []; // [transaction id, amount in TVO], oldest first
  const w = windowSuite({
    start: async () => {
      ledger = await startLedger({ daaScore: 1000000, funds: [{ address: PAYER, coins: [{ amount: 900000000, age: 5000 }, { amount: 900000000, age: 5000 }] }] },
        ['--port', EXPLORER_PORT]);
      wallet.setExplorerBase(ledger.url);
      for (const [amount, text] of [[500000000n, '5'], [125000000n, '1.25']]) {
        await ledger.control('daa', { advance: 1000 });
        const { daa } = await wallet.getDag();
        const coins = new Map([[PAYER, await wallet.getUtxos(PAYER)]]);
        const { body } = wallet.buildSendTxHD(new Map([[PAYER, PAYER_KEY]]), PAYER, KEY_ADDR, amount, wallet.FEE_DRIB, coins, daa);
        const res = await wallet.submitTx(body);
        assert.equal(res.status, 200, JSON.stringify(res.data));
        paid.push([res.data.transactionId, text]);
        await new Promise((ok) => setTimeout(ok, 20)); // distinct block times, so the order is known
      }
      return [ledger];
    },
    args: ['--automation', `--file-chooser-answer=${EXPORT_FILE}`],
  });
  after(() => rmSync(EXPORT_FILE, { force: true }));

  const text = (id) => w.text(id);
  const setValue = (id, value) =>
    w.session.execute(`const el = document.getElementById(arguments[0]); el.value = arguments[1];
                       el.dispatchEvent(new Event('input', { bubbles: true }))`, [id, value]);
  const clickFor = async (css, message) => {
    await w.session.execute("document.getElementById('toast').textContent = ''");
    await w.session.click(css);
    await waitFor(async () => (await text('toast')) === message, WAIT_MS, `toast "${message}" (saw "${await text('toast')}")`);
  };
  /** The modules of the receive QR whose pixel is not the code's: [] when the code of `addr` is drawn. */
  const wrongModules = async (addr) => {
    const { size, rows } = wallet.qrMatrix(addr, 'M');
    const pixels = await w.session.execute(`const c = document.getElementById('w-qr');
      return [c.width, Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)]`);
    const [width, data] = pixels;
    const s = width / (size + 4);
    const wrong = [];
    rows.forEach((row, y) => row.forEach((dark, x) => {
      const at = (Math.floor((y + 2.5) * s) * width + Math.floor((x + 2.5) * s)) * 4;
      if ((data[at] < 128) !== dark) wrong.push([x, y]);
    }));
    return wrong;
  };

  test('the history of a key wallet is exported through the save dialog as the ledger holds it', async (t) => {
    await w.session.click('#nav-wallet');
    await w.session.click('#w-show-import');
    await setValue('w-impkey', KEY_HEX);
    await setValue('w-imppass', PASSWORD);
    await setValue('w-imppass2', PASSWORD);
    await clickFor('#w-import-btn', 'Wallet imported.');
    await waitFor(() => w.session.execute("return document.querySelectorAll('#w-history .txrow').length === 2"), WAIT_MS, 'two history rows');
    await clickFor('#w-export', `History exported: 2 transaction(s) to ${EXPORT_FILE}.`);
    assert.ok(existsSync(EXPORT_FILE), 'the file is where the dialog said');
    const lines = readFileSync(EXPORT_FILE, 'utf8').split('\r\n');
    assert.equal(lines[0], 'date,transaction_id,direction,counterparty,amount_tvo,fee_tvo,status,received_by');
    assert.deepEqual(lines.slice(1, -1).map((line) => [...line.split(',').slice(1, 5), line.split(',')[7]]),
      [...paid].reverse().map(([id, amount]) => [id, 'in', PAYER, amount, KEY_ADDR]), 'newest first, as the ledger holds them');
    assert.equal(lines.at(-1), '');
    await w.screenshot(t, 'wallet-history-exported');
  });

  // A web view may drop a hidden canvas's picture (it did with GPU rendering); the software renderer
  // under Xvfb keeps it, so the test clears the canvas itself while the card is out of view.
  const clearQr = () => w.session.execute("const c = document.getElementById('w-qr'); c.width = c.width; return 1");

  test('the receive QR is drawn after lock and unlock and after other screens', async (t) => {
    assert.equal(await text('w-recv-addr'), KEY_ADDR);
    assert.deepEqual(await wrongModules(KEY_ADDR), [], 'drawn at first');
    await w.session.click('#w-lock-btn');
    await clearQr();
    await setValue('w-pass', PASSWORD);
    await clickFor('#w-unlock-btn', 'Unlocked.');
    assert.deepEqual(await wrongModules(KEY_ADDR), [], 'after lock and unlock');
    await w.session.click('#nav-dash');
    await clearQr();
    for (const screen of ['#nav-mining', '#nav-earn', '#nav-wallet']) await w.session.click(screen);
    assert.deepEqual(await wrongModules(KEY_ADDR), [], 'after the other screens');
    await w.screenshot(t, 'wallet-receive-qr');
  });
});
