// The wallet in the real window: a wallet created, locked and unlocked against the devnet ledger on
// the explorer port the devnet profile builds into the page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';
import { addrFromPriv, unhex } from '../../page/wallet/wallet.js';

const skip = missingPrerequisite();
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));
const EXPLORER_PORT = new URL(PROFILE.explorerApi).port;
const PASSWORD = 'window pass 7';
const SECOND_PASSWORD = 'second pass 8';
const KEY_HEX = '5e'.repeat(32);
const KEY_ADDR = addrFromPriv(unhex(KEY_HEX));
// A scan of an empty wallet is 480 lookups; give a busy machine time for it.
const SCAN_WAIT_MS = 120000;

describe('wallet in the desktop window', { skip }, () => {
  const w = windowSuite({ start: async () => [await startLedger({ funds: [] }, ['--port', EXPLORER_PORT])] });

  const text = (id) => w.text(id);
  const setValue = (id, value) =>
    w.session.execute(
      `const el = document.getElementById(arguments[0]);
       el.value = arguments[1];
       el.dispatchEvent(new Event('input', { bubbles: true }));`,
      [id, value],
    );
  const state = () =>
    w.session.execute("return ['setup', 'unlock', 'view'].filter((s) => document.getElementById('w-' + s).checkVisibility())");
  const waitForToast = (message) => waitFor(async () => (await text('toast')) === message, SCAN_WAIT_MS, `toast "${message}"`);

  const focused = () => w.session.execute('return document.activeElement.id');

  test('create a wallet, check its numbered phrase, lock, switch away and back, unlock', async (t) => {
    await w.session.click('#nav-wallet');
    assert.deepEqual(await state(), ['setup']);

    await setValue('w-newpass', PASSWORD);
    await setValue('w-newpass2', PASSWORD);
    assert.equal(await text('w-strength'), 'Strong password');
    await w.session.click('#w-create-btn');
    await waitForToast('Wallet created. Write down your recovery phrase now.');
    assert.deepEqual(await state(), ['view']);
    const stored = await w.session.execute("return JSON.parse(localStorage.getItem('talvo_keystore_v2')).addr");
    assert.equal(await text('w-addr'), stored);
    assert.equal(await text('w-addrcount'), '0 of 5 known addresses hold funds');
    await w.screenshot(t, 'wallet-new-phrase');
    assert.equal(await focused(), 'w-title');
    const words = (await text('w-reveal-key')).split(' ');
    assert.equal(words.length, 24);
    assert.equal(await w.session.execute("return document.querySelectorAll('#w-reveal-key .word').length"), 24);

    // The check asks for three words by number; a wrong answer keeps the phrase, the right one hides it.
    const check = async (answer) => {
      await w.session.click('#w-reveal-done');
      const question = await waitFor(() => w.session.execute("return document.getElementById('modal').open && document.getElementById('modal-text').textContent"), 5000, 'the check');
      const asked = question.match(/words (\d+), (\d+) and (\d+) of/).slice(1).map(Number);
      await setValue('modal-input', answer(asked));
      await w.session.click('#modal-ok');
      return asked;
    };
    const asked = await check((numbers) => numbers.map((n) => words[n % 24]).join(' '));
    await waitForToast(`Those are not words ${asked[0]}, ${asked[1]} and ${asked[2]} of your phrase. Compare your copy with the words on screen and try again.`);
    assert.equal(await text('w-reveal-key'), words.join(' '));
    await check((numbers) => numbers.map((n) => words[n - 1]).join(' '));
    await waitForToast('Recovery phrase checked. Keep your written copy safe and private.');
    assert.equal(await text('w-reveal-key'), '');

    await w.session.click('#w-lock-btn');
    assert.deepEqual(await state(), ['unlock']);
    assert.equal(await focused(), 'w-pass');
    assert.equal(await text('w-unlock-addr'), `${stored.slice(0, 20)}…${stored.slice(-6)}`);

    // Switching away keeps the stored wallet; the way back leads to it.
    await w.session.click('#w-unlock-switch');
    await waitFor(async () => (await state())[0] === 'setup', 5000, 'the setup form');
    assert.equal(await w.session.execute("return JSON.parse(localStorage.getItem('talvo_keystore_v2')).addr"), stored);
    await w.session.click('#w-switch-back');
    assert.deepEqual(await state(), ['unlock']);
    assert.equal(await focused(), 'w-pass');

    await setValue('w-pass', PASSWORD);
    await w.session.click('#w-unlock-btn');
    await waitForToast('Unlocked.');
    assert.deepEqual(await state(), ['view']);
    assert.equal(await text('w-addr'), stored);
    assert.equal(await text('w-bal'), '0');
    assert.equal(await text('d-bal'), '0');
  });

  test('a second wallet is kept beside the first: the locked screen lists both, unlocks the one chosen, and removes one only with its password', async (t) => {
    const first = await w.session.execute("return JSON.parse(localStorage.getItem('talvo_keystore_v2')).addr");
    const shortAddr = (addr) => `${addr.slice(0, 20)}…${addr.slice(-6)}`;
    const clearToast = () => w.session.execute("document.getElementById('toast').textContent = ''");
    await w.session.click('#w-switch-btn');
    await waitFor(async () => (await state())[0] === 'setup', 5000, 'the setup form');
    await w.session.click('#w-show-import');
    await setValue('w-impkey', KEY_HEX);
    await setValue('w-imppass', SECOND_PASSWORD);
    await clearToast();
    await w.session.click('#w-import-btn');
    await waitForToast('Wallet imported.');
    await w.session.click('#w-lock-btn');
    const listed = () => w.session.execute(`return [...document.querySelectorAll('#w-wallets label')].map((l) =>
      [l.querySelector('input').checked, l.querySelector('b').textContent, l.querySelector('.mono').textContent])`);
    assert.deepEqual(await listed(), [[false, 'Wallet 1', shortAddr(first)], [true, 'Wallet 2', shortAddr(KEY_ADDR)]]);
    await w.screenshot(t, 'wallet-locked-two-wallets');

    await w.session.click('#w-wallets input[value="talvo_keystore_v2"]');
    assert.equal(await text('w-unlock-addr'), shortAddr(first));
    await setValue('w-pass', PASSWORD);
    await clearToast();
    await w.session.click('#w-unlock-btn');
    await waitForToast('Unlocked.');
    assert.equal(await text('w-addr'), first);
    await w.session.click('#w-lock-btn');

    await w.session.click('#w-wallets input[value="talvo_keystore_v2_2"]');
    const remove = async (password) => {
      await clearToast();
      await w.session.click('#w-remove');
      await waitFor(() => w.session.execute("return document.getElementById('modal').open"), 5000, 'the question');
      await setValue('modal-input', password);
      await w.session.click('#modal-ok');
    };
    await remove(PASSWORD);
    await waitForToast('Wrong password. Nothing was removed.');
    await remove(SECOND_PASSWORD);
    await waitForToast('"Wallet 2" was removed from this device.');
    assert.equal(await w.session.execute("return localStorage.getItem('talvo_keystore_v2_2')"), null);
    assert.equal(await text('w-unlock-addr'), shortAddr(first));
  });
});
