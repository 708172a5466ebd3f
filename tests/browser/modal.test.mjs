// The page's question dialog in browser mode: what it says and how it is labelled, the keyboard
// (Enter confirms, Esc cancels, Tab stays inside), where focus goes back to, and a second question
// asked while one is open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';
import { PASSWORD, importText, openWallet, toastOf } from '../lib/wallet-page.mjs';

const KEYSTORE = JSON.parse(readFileSync(new URL('../fixtures/keystore-records.json', import.meta.url), 'utf8')).records[0].record;
const QUIT_QUESTION = 'Still running: the node. Quitting stops it.';
/** Asks the host's quit question, as the host does; its answer lands in window.__answer. */
const askQuit = (page) => page.evaluate(() => void (window.__answer = globalThis.__talvoAskQuit(['node'])));

let ledger;
const suite = browserSuite({ start: async () => [(ledger = await startLedger())] });

const open = (t, storage) => openWallet(t, suite, { ledgerUrl: ledger.url, storage });
const focused = (page) => page.evaluate(() => document.activeElement?.id ?? '');
const isOpen = (page) => page.$eval('#modal', (d) => d.open);

/** What the dialog shows and how assistive technology reads it. */
const dialogState = (page) =>
  page.$eval('#modal', (d) => {
    const byId = (id) => document.getElementById(id);
    const input = byId('modal-input');
    return {
      label: byId(d.getAttribute('aria-labelledby')).textContent,
      description: byId(d.getAttribute('aria-describedby')).textContent,
      input: input ? input.type : null,
      buttons: [byId('modal-cancel').textContent, byId('modal-ok').textContent],
    };
  });

test('a yes-or-no question: Tab cycles inside, Esc cancels and gives focus back, Enter confirms', async (t) => {
  const page = await open(t, { talvo_keystore_v2: JSON.stringify(KEYSTORE) });
  await page.focus('#w-unlock-switch');
  await askQuit(page);
  await page.waitForSelector('#modal[open]');
  assert.deepEqual(await dialogState(page), {
    label: 'Quit TALVO?', description: QUIT_QUESTION, input: null, buttons: ['Keep running', 'Quit and stop them'],
  });
  assert.equal(await focused(page), 'modal-ok');
  const order = [];
  for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    order.push(await focused(page));
  }
  assert.deepEqual(order, ['modal-cancel', 'modal-ok', 'modal-cancel', 'modal-ok']);

  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false);
  assert.equal(await focused(page), 'w-unlock-switch', 'focus is back where it was');
  assert.equal(await page.evaluate(() => window.__answer), false, 'cancelled');

  await askQuit(page);
  await page.waitForSelector('#modal[open]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.__answer), true, 'confirmed');
});

test('a password question: the field takes focus, Enter in it answers, the field leaves with the dialog; a second question waits', async (t) => {
  const page = await open(t);
  await importText(page, '1f'.repeat(32));
  await page.click('#w-backup-btn');
  await page.waitForSelector('#modal[open]');
  assert.deepEqual(await dialogState(page), {
    label: 'Reveal recovery phrase', description: 'Enter your password to reveal your recovery phrase / key:',
    input: 'password', buttons: ['Cancel', 'Reveal'],
  });
  assert.equal(await focused(page), 'modal-input');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'modal-ok', 'Shift+Tab from the first control goes round to the last');
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'modal-input');

  await page.keyboard.type('wrong password');
  assert.deepEqual(await toastOf(page, () => page.keyboard.press('Enter')), ['Wrong password.', 'err']);
  assert.equal(await page.$('#modal-input'), null, 'no typed password stays in the page');
  assert.equal(await focused(page), 'w-backup-btn');

  // A second question while the first is open comes once the first is answered.
  await page.click('#w-backup-btn');
  await page.waitForSelector('#modal[open]');
  await page.$eval('#w-backup-btn', (b) => b.click());
  await page.keyboard.press('Escape');
  await page.waitForSelector('#modal-input');
  assert.equal(await isOpen(page), true);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false);
  assert.ok(await page.$eval('#w-view', (el) => el.checkVisibility()), 'both cancelled: the wallet stays open');

  await page.click('#w-backup-btn');
  await page.fill('#modal-input', PASSWORD);
  assert.deepEqual(await toastOf(page, () => page.keyboard.press('Enter')), ['Revealed. Keep it secret.', 'ok']);
});

test('the quit question comes first: it cancels the open question, and one asked meanwhile waits for it', async (t) => {
  const page = await open(t, { talvo_keystore_v2: JSON.stringify(KEYSTORE) });
  await page.click('#w-remove');
  await page.waitForSelector('#modal[open]');
  await page.evaluate(() => {
    window.quitAnswer = globalThis.__talvoAskQuit(['node', 'pool']);
  });
  assert.equal(await page.$eval('#modal-title', (el) => el.textContent), 'Quit TALVO?', 'asked at once, not after the open question');
  assert.equal(await isOpen(page), true);

  await page.$eval('#w-remove', (b) => b.click());
  assert.equal(await page.$eval('#modal-title', (el) => el.textContent), 'Quit TALVO?', 'a later question does not replace it');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.quitAnswer), false);
  await page.waitForFunction(() => document.getElementById('modal-title').textContent === 'Remove this wallet');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false, 'the cancelled question does not come back');
  assert.notEqual(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2')), null, 'cancelled: the wallet stays');
});
