// The real window for a keyboard-only user and under axe-core: a wallet created, its phrase hidden and
// revealed again behind the password question, the solo miner started and stopped with Tab, Shift+Tab, Enter, Space and Esc alone, every focus stop
// visibly marked; and no axe violation on the dashboard and the open wallet.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { AXE_OPTIONS, AXE_SOURCE, describeViolations, runAxe } from '../lib/axe.mjs';
import { childProcesses, missingPrerequisite, newSession, startDriver, tempHome, waitFor } from '../lib/webdriver.mjs';

const skip = missingPrerequisite();
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));
const EXPLORER_PORT = new URL(PROFILE.explorerApi).port;
const PASSWORD = 'keys only 42';
// A scan of an empty wallet is 480 lookups; give a busy machine time for it.
const SCAN_WAIT_MS = 120000;
// More Tab presses than the longest screen has focus stops: a target never reached is a fault.
const MAX_STOPS = 60;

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
  let home;
  let ledger;
  let driver;
  let session;
  before(async () => {
    home = tempHome();
    ledger = await startLedger({ funds: [] }, ['--port', EXPLORER_PORT]);
    driver = await startDriver({ ...home.env, TALVOD_STEP_MS: '40', TALVOMINER_STEP_MS: '300' });
    session = await newSession(driver);
  });
  after(async () => {
    await session?.end();
    await driver?.stop();
    await ledger?.stop();
    home?.remove();
  });

  const js = (script, args) => session.execute(script, args);
  const text = (id) => js('return document.getElementById(arguments[0]).textContent', [id]);
  const waitForToast = (message, ms = SCAN_WAIT_MS) =>
    waitFor(async () => (await text('toast')) === message, ms, `toast "${message}"`);
  const children = (name) => childProcesses(session.hostPid).filter((p) => p.args[0].endsWith(`/${name}`));

  async function axeViolations() {
    if (!(await js("return 'axe' in window"))) await js(AXE_SOURCE);
    await session.setScriptTimeout(60000);
    const found = await session.executeAsync(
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
      await session.keys(key);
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

  test('keys alone: create a wallet, hide and reveal its phrase, start and stop the solo miner', { timeout: 240000 }, async (t) => {
    // The skip link comes first and lands on the main content; the navigation lies just before it.
    await tabTo('skip');
    await session.keys('Enter');
    assert.equal(await js('return document.activeElement.id'), 'content');
    await tabTo('nav-wallet', ['Shift', 'Tab']);
    await session.keys('Enter');
    assert.equal(await js("return document.getElementById('tab-wallet').hidden"), false);

    await tabTo('w-newpass');
    await session.keys(PASSWORD);
    await tabTo('w-newpass2');
    await session.keys(PASSWORD);
    await tabTo('pw-tog');
    await session.keys('Space');
    assert.deepEqual(await js("return [document.getElementById('w-newpass').type, document.getElementById('w-newpass2').value]"),
      ['text', PASSWORD]);
    await session.keys('Space');
    assert.equal(await js("return document.getElementById('w-newpass').type"), 'password');
    await tabTo('w-create-btn');
    await session.keys('Enter');
    await waitForToast('Wallet created. Write down your recovery phrase now.');
    assert.equal((await text('w-reveal-key')).split(' ').length, 24);

    await tabTo('w-reveal-done');
    await session.keys('Enter');
    assert.equal(await js("return document.getElementById('w-reveal').hidden"), true);
    assert.equal(await text('w-reveal-key'), '');

    // The phrase again, behind the password question: Esc cancels and gives focus back, Enter answers.
    await tabTo('w-backup-btn');
    await session.keys('Enter');
    await waitFor(() => js("return document.getElementById('modal').open"), 5000, 'the password question');
    assert.equal(await js('return document.activeElement.id'), 'modal-input');
    await session.keys('Escape');
    assert.deepEqual(await js("return [document.getElementById('modal').open, document.activeElement.id]"), [false, 'w-backup-btn']);
    await session.keys('Enter');
    await waitFor(() => js("return document.getElementById('modal').open"), 5000, 'the password question');
    await session.keys(PASSWORD, 'Enter');
    await waitForToast('Revealed. Keep it secret.', 15000);
    assert.equal((await text('w-reveal2-key')).split(' ').length, 24);

    await t.test('send with its review', { todo: 'the review dialog arrives with the wallet send review' }, () => {});

    await tabTo('nav-mining', ['Shift', 'Tab']);
    await session.keys('Enter');
    await tabTo('m-gpu-start');
    await session.keys('Enter');
    await waitForToast('Solo mining started. It begins once the node is synced.', 15000);
    assert.equal(children('talvominer').length, 1);
    await tabTo('m-gpu-stop');
    await session.keys('Space');
    await waitForToast('Miner stopped.', 15000);
    await waitFor(() => children('talvominer').length === 0, 5000, 'the miner to end');
  });

  test('axe finds nothing on the open wallet', async () => {
    await session.click('#nav-wallet');
    assert.equal(await js("return document.getElementById('w-view').checkVisibility()"), true);
    assert.equal(await axeViolations(), '');
  });
});
