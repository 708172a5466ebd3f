// The page in browser mode audited by axe-core on each screen state a user meets: no violation of WCAG
// 2.0/2.1 A and AA or of axe's best practices, whatever its impact.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { AXE_OPTIONS, AXE_SOURCE, describeViolations, runAxe, violationCounts } from '../lib/axe.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';
import { PASSWORD, importText, openWallet, toastOf } from '../lib/wallet-page.mjs';
import * as w from '../../page/wallet/wallet.js';

const FUNDED_KEY = '9c'.repeat(32); // a wallet with a coin to send, for the review
const FUNDED_ADDR = w.addrFromPriv(w.unhex(FUNDED_KEY));

let ledger;
const suite = browserSuite({ start: async () => [(ledger = await startLedger({ funds: [{ address: FUNDED_ADDR, coins: [{ amount: 100000000 }] }] }))] });
const open = (t, hash) => openWallet(t, suite, { ledgerUrl: ledger.url, hash });

async function fillCreateForm(page) {
  await page.fill('#w-newpass', PASSWORD);
  await page.fill('#w-newpass2', PASSWORD);
}

async function createWallet(page) {
  await fillCreateForm(page);
  const [message] = await toastOf(page, () => page.click('#w-create-btn'), 60000);
  assert.equal(message, 'Wallet created. Write down your recovery phrase now.');
}

// One row per state: the screen it opens on and the steps that lead there.
const STATES = [
  { name: 'dashboard', hash: '#dash' },
  { name: 'wallet: no wallet', hash: '#wallet' },
  { name: 'wallet: create form filled', hash: '#wallet', steps: fillCreateForm },
  { name: 'wallet: import form', hash: '#wallet', steps: (page) => page.click('#w-show-import') },
  { name: 'wallet: open with the phrase shown', hash: '#wallet', steps: createWallet },
  {
    name: 'wallet: locked',
    hash: '#wallet',
    steps: async (page) => {
      await createWallet(page);
      await page.click('#w-lock-btn');
    },
  },
  {
    name: 'wallet: the password question open',
    hash: '#wallet',
    steps: async (page) => {
      await createWallet(page);
      await page.click('#w-backup-btn');
      await page.waitForSelector('#modal[open]');
    },
  },
  {
    name: 'wallet: the send review open',
    hash: '#wallet',
    steps: async (page) => {
      assert.deepEqual(await importText(page, FUNDED_KEY), ['Wallet imported.', 'ok']);
      await page.fill('#w-to', w.encodeAddress('talvo', new Uint8Array(32).fill(3), 0));
      await page.fill('#w-amt', '0.5');
      await page.click('#w-send-btn');
      await page.waitForSelector('#modal[open]', { timeout: 60000 });
    },
  },
  { name: 'mining: solo', hash: '#mining' },
  { name: 'mining: pool', hash: '#mining', steps: (page) => page.click('#mode-pool') },
  { name: 'network', hash: '#network' },
  { name: 'earn', hash: '#earn' },
];

for (const { name, hash, steps } of STATES) {
  test(`axe finds nothing on ${name}`, { timeout: 120000 }, async (t) => {
    const page = await open(t, hash);
    await steps?.(page);
    await page.evaluate(AXE_SOURCE);
    const violations = await page.evaluate(runAxe, AXE_OPTIONS);
    const { rules, elements } = violationCounts(violations);
    t.diagnostic(`${name}: ${rules} rules violated on ${elements} elements`);
    assert.equal(describeViolations(violations), '');
  });
}

test('segments tell which one is pressed; toasts speak politely, errors at once', async (t) => {
  const page = await open(t, '#mining');
  const pressed = (ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).getAttribute('aria-pressed')), ids);
  for (const [first, second] of [['mode-solo', 'mode-pool'], ['nn-seg-pruned', 'nn-seg-archival']]) {
    if (first === 'nn-seg-pruned') await page.click('#nav-network');
    assert.deepEqual(await pressed([first, second]), ['true', 'false']);
    await page.click(`#${second}`);
    assert.deepEqual(await pressed([first, second]), ['false', 'true']);
    await page.click(`#${first}`);
    assert.deepEqual(await pressed([first, second]), ['true', 'false']);
  }

  const voice = () => page.$eval('#toast', (el) => [el.getAttribute('role'), el.getAttribute('aria-live')]);
  await page.click('#nav-mining');
  await toastOf(page, () => page.press('#m-gpu-start', 'Enter'));
  assert.deepEqual(await voice(), ['alert', 'assertive']);
  await page.click('#mode-pool');
  await page.fill('#p-url', 'stratum+tcp://pool.example.com:3333');
  await page.fill('#p-wallet', 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme');
  assert.deepEqual(await toastOf(page, () => page.click('#p-save')), ['Settings ready.', 'ok']);
  assert.deepEqual(await voice(), ['status', 'polite']);
});
