// The real window for a keyboard-only user and under axe-core: a wallet created, its phrase checked,
// hidden and revealed again behind the password question, a send reviewed, cancelled and sent, the solo
// miner started and stopped with Tab, Shift+Tab, Enter, Space and Esc alone, every focus stop visibly
// marked; and no axe violation on the dashboard, the open wallet, Mining, Network and Earn.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { AXE_OPTIONS, AXE_SOURCE, describeViolations, runAxe } from '../lib/axe.mjs';
import { childProcesses, missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';
import * as w from '../../page/wallet/wallet.js';

const skip = missingPrerequisite();
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));
const EXPLORER_PORT = new URL(PROFILE.explorerApi).port;
const PASSWORD = 'keys only 42';
// A scan of an empty wallet is 480 lookups; give a busy machine time for it.
const SCAN_WAIT_MS = 120000;
// More Tab presses than the longest screen has focus stops: a target never reached is a fault.
const MAX_STOPS = 60;
const PAYEE = w.encodeAddress('talvo', new Uint8Array(32).fill(9), 0);

/**
 * Page side: the focused element and whether focus shows on it, judged against an unfocused copy of it
 * (same place, same classes): a focus ring (outline) or shadow that the copy lacks.
 */
const FOCUS_STOP = `
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  const look = (e) => { const s = getComputedStyle(e);
    return { outline: s.outlineStyle === 'none' ? 'none' : s.outlineStyle + ' ' + s.outlineWidth + ' ' + s.outlineColor,
             shadow: s.boxShadow }; };
  const focused = look(el);
  const twin = el.cloneNode(true);
  twin.removeAttribute('id');
  twin.tabIndex = -1;
  el.after(twin);
  const plain = look(twin);
  twin.remove();
  return { id: el.id || el.className || el.tagName, shows: focused.outline !== plain.outline || focused.shadow !== plain.shadow,
           focused, plain };`;

describe('the window for keyboard and screen reader users', { skip }, () => {
  let ledger;
  const win = windowSuite({
    start: async () => [(ledger = await startLedger({ funds: [] }, ['--port', EXPLORER_PORT]))],
    env: { TALVOD_STEP_MS: '40', TALVOMINER_STEP_MS: '300' },
  });

  const js = (script, args) => win.session.execute(script, args);
  const text = (id) => win.text(id);
  const waitForToast = (message, ms = SCAN_WAIT_MS) =>
    waitFor(async () => (await text('toast')) === message, ms, `toast "${message}"`);
  const children = (name) => childProcesses(win.session.hostPid).filter((p) => p.args[0].endsWith(`/${name}`));

  async function axeViolations() {
    if (!(await js("return 'axe' in window"))) await js(AXE_SOURCE);
    await win.session.setScriptTimeout(60000);
    const found = await win.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (${runAxe})(arguments[0]).then(done, (e) => done([{ id: 'axe failed: ' + e, impact: '', targets: [] }]));`,
      [AXE_OPTIONS],
    );
    return describeViolations(found);
  }

  /** Presses `key` (Tab or Shift+Tab) until `id` has focus, checking that every stop on the way shows it. */
  async function tabTo(id, key = 'Tab') {
    const seen = [];
    for (let i = 0; i < MAX_STOPS; i++) {
      await win.session.keys(key);
      const stop = await js(FOCUS_STOP);
      if (!stop) continue; // focus left the page for a moment (past the last control)
      assert.ok(stop.shows, `no visible focus on ${stop.id}: ${JSON.stringify(stop)}`);
      seen.push(stop.id);
      if (stop.id === id) return;
    }
    assert.fail(`${id} not reached with ${key}; stops: ${seen.join(', ')}`);
  }

  test('axe finds nothing on the dashboard', async () => {
    assert.equal(await axeViolations(), '');
  });

  test('keys alone: create a wallet, check, hide and reveal its phrase, send with the review, start and stop the solo miner', { timeout: 300000 }, async () => {
    // The skip link comes first and lands on the main content; the navigation lies just before it.
    await tabTo('skip');
    await win.session.keys('Enter');
    assert.equal(await js('return document.activeElement.id'), 'content');
    await tabTo('nav-wallet', ['Shift', 'Tab']);
    await win.session.keys('Enter');
    assert.equal(await js("return document.getElementById('tab-wallet').hidden"), false);

    await tabTo('w-newpass');
    await win.session.keys(PASSWORD);
    await tabTo('w-newpass2');
    await win.session.keys(PASSWORD);
    await tabTo('pw-tog');
    await win.session.keys('Space');
    assert.deepEqual(await js("return [document.getElementById('w-newpass').type, document.getElementById('w-newpass2').value]"),
      ['text', PASSWORD]);
    await win.session.keys('Space');
    assert.equal(await js("return document.getElementById('w-newpass').type"), 'password');
    await tabTo('w-create-btn');
    await win.session.keys('Enter');
    await waitForToast('Wallet created. Write down your recovery phrase now.');
    const words = (await text('w-reveal-key')).split(' ');
    assert.equal(words.length, 24);

    // The check asks for three words by number, typed into its field and answered with Enter.
    await tabTo('w-reveal-done');
    await win.session.keys('Enter');
    await waitFor(() => js("return document.getElementById('modal').open"), 5000, 'the phrase check');
    assert.equal(await js('return document.activeElement.id'), 'modal-input');
    const asked = (await text('modal-text')).match(/words (\d+), (\d+) and (\d+) of/).slice(1).map(Number);
    await win.session.keys(asked.map((n) => words[n - 1]).join(' '), 'Enter');
    await waitForToast('Recovery phrase checked. Keep your written copy safe and private.', 15000);
    assert.equal(await js("return document.getElementById('w-reveal').hidden"), true);
    assert.equal(await text('w-reveal-key'), '');

    // The phrase again, behind the password question: Esc cancels and gives focus back, Enter answers.
    await tabTo('w-backup-btn');
    await win.session.keys('Enter');
    await waitFor(() => js("return document.getElementById('modal').open"), 5000, 'the password question');
    assert.equal(await js('return document.activeElement.id'), 'modal-input');
    await win.session.keys('Escape');
    assert.deepEqual(await js("return [document.getElementById('modal').open, document.activeElement.id]"), [false, 'w-backup-btn']);
    await win.session.keys('Enter');
    await waitFor(() => js("return document.getElementById('modal').open"), 5000, 'the password question');
    await win.session.keys(PASSWORD, 'Enter');
    await waitForToast('Revealed. Keep it secret.', 15000);
    assert.equal((await text('w-reveal2-key')).split(' ').length, 24);

    // A send: the wallet gets a coin and Refresh reads it; the review opens with focus on its text, Esc
    // cancels it and sends nothing; in a second review Tab reaches Send, and Enter there sends.
    w.setExplorerBase(ledger.url);
    await ledger.control('fund', [{ address: await text('w-addr'), coins: [{ amount: 100000000 }] }]);
    await tabTo('w-refresh-btn', ['Shift', 'Tab']);
    await win.session.keys('Enter');
    await waitFor(async () => (await text('w-avail')) === 'available: 0.9998 TVO', SCAN_WAIT_MS, 'the funded balance');
    await tabTo('w-to');
    await win.session.keys(PAYEE);
    await tabTo('w-amt');
    await win.session.keys('0.25');
    await tabTo('w-send-btn');
    const review = async () => {
      await win.session.keys('Enter');
      await waitFor(() => js("return document.getElementById('modal').open"), 30000, 'the review');
      assert.deepEqual(await js("return [document.activeElement.id, document.getElementById('modal-title').textContent]"), ['modal-text', 'Review your send']);
    };
    await review();
    await win.session.keys('Escape');
    await waitFor(() => js("return !document.getElementById('w-send-btn').disabled"), 5000, 'the send button');
    assert.deepEqual(await js("return [document.getElementById('modal').open, document.activeElement.id, document.getElementById('w-amt').value]"),
      [false, 'w-send-btn', '0.25']);
    assert.equal(await w.getBalance(PAYEE), 0n, 'cancelled: nothing sent');
    await review();
    await win.session.keys('Tab', 'Tab');
    assert.equal(await js('return document.activeElement.id'), 'modal-ok');
    await win.session.keys('Enter');
    await waitFor(async () => (await text('toast')).startsWith('Sent. Tx '), 90000, 'the send');
    assert.equal(await w.getBalance(PAYEE), 25000000n);

    await tabTo('nav-mining', ['Shift', 'Tab']);
    await win.session.keys('Enter');
    await tabTo('m-gpu-start');
    await win.session.keys('Enter');
    await waitForToast('Solo mining started. It begins once the node is synced.', 15000);
    assert.equal(children('talvominer').length, 1);
    await tabTo('m-gpu-stop');
    await win.session.keys('Space');
    await waitForToast('Miner stopped.', 15000);
    await waitFor(() => children('talvominer').length === 0, 5000, 'the miner to end');
  });

  test('axe finds nothing on the open wallet', async () => {
    await win.session.click('#nav-wallet');
    assert.equal(await js("return document.getElementById('w-view').checkVisibility()"), true);
    assert.equal(await axeViolations(), '');
  });

  // The window shows controls that browser mode hides (solo miner, bridge, node control).
  test('axe finds nothing on Mining, Network and Earn', async () => {
    for (const screen of ['mining', 'network', 'earn']) {
      await win.session.click(`#nav-${screen}`);
      assert.equal(await js('return document.getElementById(arguments[0]).hidden', [`tab-${screen}`]), false);
      assert.equal(await axeViolations(), '', screen);
    }
  });
});
