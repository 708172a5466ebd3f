// The wallet in the real window: a wallet created, locked and unlocked against the devnet ledger on
// the explorer port the devnet profile builds into the page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';
import { addrFromPriv, deriveRange, hex, unhex } from '../../page/wallet/wallet.js';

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
  const shortAddr = (addr) => `${addr.slice(0, 20)}…${addr.slice(-6)}`;
  const clearToast = () => w.session.execute("document.getElementById('toast').textContent = ''");
  const listed = () => w.session.execute(`return [...document.querySelectorAll('#w-wallets label')].map((l) =>
    [l.querySelector('input').checked, l.querySelector('b').textContent, l.querySelector('.mono').textContent])`);
  const importWallet = async (secret, password, name = '', t = null) => {
    await w.session.click('#w-unlock-switch');
    await waitFor(async () => (await state())[0] === 'setup', 5000, 'the setup form');
    if (!(await w.session.execute("return document.getElementById('w-import-card').checkVisibility()"))) await w.session.click('#w-show-import');
    for (const [id, value] of [['w-impkey', secret], ['w-impname', name], ['w-imppass', password], ['w-imppass2', password]]) await setValue(id, value);
    if (t) await w.screenshot(t, 'wallet-import-named');
    await clearToast();
    await w.session.click('#w-import-btn');
  };
  let createdPhrase = null;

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
    createdPhrase = words.join(' ');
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
    await w.session.click('#w-lock-btn');
    await importWallet(KEY_HEX, SECOND_PASSWORD);
    await waitForToast('Wallet imported.');
    await w.session.click('#w-lock-btn');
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

  test('a key whose address is a phrase wallet\'s main address is a wallet of its own; a wallet imported again is opened with its own password', async (t) => {
    const main = deriveRange(createdPhrase, 0, 0, 1)[0];
    const before = await w.session.execute("return localStorage.getItem('talvo_keystore_v2')");
    await importWallet(hex(main.priv), SECOND_PASSWORD, 'Key twin', t);
    await waitForToast('Wallet imported.');
    assert.equal(await text('w-addr'), main.addr);
    await w.session.click('#w-lock-btn');
    assert.equal(await w.session.execute("return localStorage.getItem('talvo_keystore_v2')"), before, 'the phrase wallet is untouched');
    assert.deepEqual(await listed(), [[false, 'Wallet 1', shortAddr(main.addr)], [true, 'Key twin', shortAddr(main.addr)]]);

    await w.session.click('#w-wallets input[value="talvo_keystore_v2"]');
    await setValue('w-pass', PASSWORD);
    await clearToast();
    await w.session.click('#w-unlock-btn');
    await waitForToast('Unlocked.');
    assert.notEqual(await text('w-addrcount'), 'single address', 'the phrase wallet opened');
    await w.session.click('#w-lock-btn');

    // The phrase imported again, under another password: nothing is written, its own password opens it.
    await importWallet(createdPhrase, 'another pass 9');
    await waitForToast('This wallet is already on this device as "Wallet 1". Enter its password to open it.');
    assert.deepEqual(await state(), ['unlock']);
    assert.equal(await focused(), 'w-pass');
    assert.deepEqual((await listed()).map(([checked, name]) => [checked, name]), [[true, 'Wallet 1'], [false, 'Key twin']]);
    assert.equal(await w.session.execute("return localStorage.getItem('talvo_keystore_v2')"), before);
  });

  test('the wallet list is a radio group: arrow keys move the choice in place, the chosen wallet stays in view beside the password, a removal chooses its neighbour', async (t) => {
    // Fourteen wallets: copies of the first record, each under a name of its own and the same password.
    await w.session.execute(`const rec = JSON.parse(localStorage.getItem('talvo_keystore_v2'));
      for (let n = 3; n <= 14; n++) localStorage.setItem('talvo_keystore_v2_' + n, JSON.stringify({ ...rec, name: 'Copy ' + n }));`);
    await w.session.click('#w-unlock-switch');
    await w.session.click('#w-switch-back');
    const choice = () => w.session.execute(`const radio = document.activeElement;
      const inView = (el) => { const r = el.getBoundingClientRect(), box = document.getElementById('w-wallets').getBoundingClientRect();
        return r.top >= Math.max(0, box.top) - 1 && r.bottom <= Math.min(innerHeight, box.bottom) + 1; };
      const pass = document.getElementById('w-pass').getBoundingClientRect();
      const chosen = document.querySelector('#w-wallets input:checked');
      return { focused: radio === chosen && radio.isConnected, id: chosen.value, mark: radio.dataset.mark ?? null,
        inView: inView(chosen.parentElement), passInView: pass.top >= 0 && pass.bottom <= innerHeight };`);
    await w.session.execute(`const radio = document.querySelector('#w-wallets input[value="talvo_keystore_v2"]');
      radio.focus();
      radio.click();
      for (const r of document.querySelectorAll('#w-wallets input')) r.dataset.mark = r.value;`);
    await w.session.keys('ArrowDown');
    assert.deepEqual(await choice(), { focused: true, id: 'talvo_keystore_v2_2', mark: 'talvo_keystore_v2_2', inView: true, passInView: true }, 'the same list, the focus moved with the choice');
    await w.session.keys(...Array(12).fill('ArrowDown'));
    assert.deepEqual(await choice(), { focused: true, id: 'talvo_keystore_v2_14', mark: 'talvo_keystore_v2_14', inView: true, passInView: true }, 'the last wallet, scrolled into view');
    await w.screenshot(t, 'wallet-locked-fourteen-wallets');

    await clearToast();
    await w.session.click('#w-remove');
    await waitFor(() => w.session.execute("return document.getElementById('modal').open"), 5000, 'the question');
    await setValue('modal-input', PASSWORD);
    await w.session.click('#modal-ok');
    await waitForToast('"Copy 14" was removed from this device.');
    const after = await w.session.execute(`const chosen = document.querySelector('#w-wallets input:checked');
      const r = chosen.parentElement.getBoundingClientRect(), box = document.getElementById('w-wallets').getBoundingClientRect();
      return [chosen.value, r.top >= box.top - 1 && r.bottom <= box.bottom + 1];`);
    assert.deepEqual(after, ['talvo_keystore_v2_13', true], 'the neighbour, in view');
  });
});
