// Send and history in the real window: the signing worker loads from the app's own origin, the
// ledger accepts the send, and a history link goes to the system's browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';
import * as w from '../../page/wallet/wallet.js';

const KEY = '7a'.repeat(32);
const FROM = w.addrFromPriv(w.unhex(KEY));
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(7), 0);

// A valid address, a line separator and a "memo" whose address carries all the text before it as its
// prefix: decoded alone, it pays the second address while a review would show the first.
const CRAFTED = w.encodeAddress(`${TO}\u2028memo:talvo`, new Uint8Array(32).fill(9), 0);
const OTHER_NETWORK = w.encodeAddress('kaspa', new Uint8Array(32).fill(9), 0);

test('desktop mode: bad amounts and crafted recipients are refused before any coin is fetched, the review shows the send, which reaches the ledger; the change shows as maturing; its history link opens in the system browser', { skip: missingPrerequisite() }, async (t) => {
  let ledger;
  const win = await openWindow({
    start: async () => [(ledger = await startLedger({ funds: [{ address: FROM, coins: [{ amount: 150000000000 }, { amount: 100000000 }] }] }))],
    systemHandler: true,
  });
  t.after(win.close);
  const { session, opened } = win;
  w.setExplorerBase(ledger.url);
  await session.setScriptTimeout(120000);
  const js = (script, ...args) => session.execute(script, args);
  await session.executeAsync(`const [url, done] = arguments; import('./wallet.js').then((lib) => done(lib.setExplorerBase(url)));`, [ledger.url]);

  // Each step waits for its toast.
  const toastAfter = async (css) => {
    await js(`document.getElementById('toast').textContent = ''`);
    await session.click(css);
    return waitFor(() => js(`return document.getElementById('toast').textContent`), 90000, `the toast after ${css}`);
  };
  const fill = (values) => js(`for (const [id, v] of Object.entries(arguments[0])) document.getElementById(id).value = v`, values);

  await session.click('#nav-wallet');
  await js(`document.getElementById('w-import-card').hidden = false`);
  await fill({ 'w-impkey': KEY, 'w-imppass': 'desktop pass 1', 'w-imppass2': 'desktop pass 1' });
  assert.equal(await toastAfter('#w-import-btn'), 'Wallet imported.');
  assert.equal(await js(`return document.getElementById('w-addr').textContent`), FROM);

  // Amounts show in the window's locale, which may not group thousands.
  const grouped = (await js('return new Intl.NumberFormat().format(1500)')) === '1,500';
  const local = (text) => (grouped ? text : text.replace(/(\d),(\d)/g, '$1$2'));
  await win.waitText('w-avail', local('available: 1,500.9998 TVO'), 30000);
  const coinLookups = async () => Object.entries((await ledger.control('stats')).byPath).filter(([path]) => path.endsWith('/utxos')).reduce((n, [, c]) => n + c, 0);
  const lookupsBefore = await coinLookups();
  const refused = [
    [TO, '1,5', 'Use a dot for decimals, not a comma: 1.5, not 1,5.'],
    [TO, '0.123456789', 'An amount has at most 8 decimals.'],
    [CRAFTED, '0.1', 'The recipient holds a space, line break or other invisible character. Paste the address alone, with nothing around it.'],
    [OTHER_NETWORK, '0.1', 'The recipient must start with "talvo:". "kaspa:" addresses belong to another network or are not addresses at all; this wallet pays TALVO addresses only.'],
  ];
  for (const [to, amount, message] of refused) {
    await fill({ 'w-to': to, 'w-amt': amount });
    assert.equal(await toastAfter('#w-send-btn'), message);
    assert.equal(await js(`return document.getElementById('modal').open`), false, `${message}: no review`);
  }
  assert.equal(await coinLookups(), lookupsBefore, 'no coin fetched for a refused send');
  assert.equal(await w.getBalance(TO), 0n);

  // The change stays maturing: the ledger's DAA score stands still from here.
  await ledger.control('daa', { rate: 0 });
  await fill({ 'w-to': TO, 'w-amt': '0.25000001' });
  // Enter on Send, and again a moment later as the review opens: the review stays, unanswered.
  await js(`document.getElementById('w-send-btn').focus()`);
  await session.keys('Enter', 250, 'Enter');
  const reviewShown = () => js(`return document.getElementById('modal').open && document.getElementById('modal-text').textContent`);
  assert.equal(await waitFor(reviewShown, 30000, 'the review'), `To: ${TO}\nAmount: 0.25000001 TVO\nFee: 0.0002 TVO\nTotal: 0.25020001 TVO\nCoins spent: 1`);
  await new Promise((done) => setTimeout(done, 1500));
  assert.ok(await reviewShown(), 'the second Enter did not answer the review');
  assert.equal(await js(`return document.activeElement.id`), 'modal-text', 'focus starts on the review, not on a button');
  await win.screenshot(t, 'wallet-send-review');
  assert.equal(await w.getBalance(TO), 0n, 'nothing sent');
  await session.keys('Escape');
  await waitFor(async () => !(await reviewShown()), 5000, 'Esc to cancel the review');
  await waitFor(() => js(`return !document.getElementById('w-send-btn').disabled`), 5000, 'the send button');
  assert.equal(await w.getBalance(TO), 0n, 'cancelled: nothing sent');
  // The keyboard still reaches Send: from the review's text, Tab to Cancel, Tab to Send, Enter.
  await js(`document.getElementById('toast').textContent = ''`);
  await js(`document.getElementById('w-send-btn').focus()`);
  await session.keys('Enter');
  await waitFor(reviewShown, 30000, 'the review');
  await session.keys('Tab', 'Tab');
  assert.equal(await js(`return document.activeElement.id`), 'modal-ok');
  await session.keys('Enter');
  const sent = await waitFor(() => js(`return document.getElementById('toast').textContent`), 90000, 'the send');
  const [tx] = await w.getHistory(TO, 0);
  assert.equal(sent, `Sent. Tx ${tx.transaction_id.slice(0, 16)}…${tx.transaction_id.slice(-6)}`);
  assert.equal(await w.getBalance(TO), 25000001n);
  assert.equal(await w.getBalance(FROM), 150100000000n - 25000001n - w.FEE_DRIB);
  assert.deepEqual(tx.inputs.map((i) => i.previous_outpoint_amount), [100000000n], 'the small coin covers it: the large one stays available');

  // The history follows 3.5 s after the send: the send on top with its fee, then the two fundings.
  const rows = await waitFor(() => js(
    `const rows = [...document.querySelectorAll('#w-history .txrow')];
     return rows.length === 3 && rows.map((r) => [r.querySelector('a').href, ...[...r.querySelectorAll('.faint')].map((f) => f.textContent.split(' · ').slice(0, 2).join(' · ')), r.lastChild.textContent]);`), 30000, 'the history');
  const explorer = await js(`return document.querySelector('footer a[href*="explorer"]').href.replace(/\\/$/, '')`);
  assert.deepEqual(rows[0], [`${explorer}/txs/${tx.transaction_id}`, 'Sent · confirmed', `to ${TO.slice(0, 20)}…${TO.slice(-6)} · fee 0.0002 TVO`, '−0.25000001 TVO']);
  assert.deepEqual(rows.slice(1).map((r) => r.slice(1).join(' ')).sort(), ['Received · confirmed +1 TVO', local('Received · confirmed +1,500 TVO')]);
  assert.deepEqual(await js(`return ['w-bal', 'w-avail', 'w-maturing'].map((id) => document.getElementById(id).textContent)`),
    ['1,500.74979999', 'available: 1,499.9998 TVO', 'maturing: 0.74979999 TVO, spendable in about 4 minutes'].map(local));

  const pageUrl = await session.url();
  await session.click('#w-history .txrow a');
  assert.deepEqual(await waitFor(() => opened().length && opened(), 10000, 'the system handler'), [rows[0][0]]);
  assert.equal(await session.url(), pageUrl, 'the window keeps the page');

  // The auto-lock comes while a review is open. A pointer resting where it was (a window passing under
  // it) is no use of the app, so the time runs out: the review closes and the send form empties.
  await fill({ 'w-to': TO, 'w-amt': '0.5' });
  await js(`document.getElementById('w-send-btn').focus()`);
  await session.keys('Enter');
  await waitFor(reviewShown, 30000, 'the review');
  await js(`const select = document.getElementById('w-autolock');
    select.value = '5';
    select.dispatchEvent(new Event('change'));
    const move = () => document.dispatchEvent(new PointerEvent('pointermove', { screenX: 300, screenY: 200 }));
    move();
    const real = Date.now.bind(Date);
    Date.now = () => real() + 6 * 60000;
    move();
    document.dispatchEvent(new Event('visibilitychange'));
    Date.now = real;`);
  await win.waitText('toast', 'Wallet locked after 5 minutes without use.', 10000);
  assert.equal(await js(`return document.getElementById('modal').open`), false, 'the review closed with the lock');
  assert.deepEqual(await js(`return [...document.querySelectorAll('#w-to, #w-amt')].map((el) => el.value)`), ['', '']);
  await fill({ 'w-pass': 'desktop pass 1' });
  assert.equal(await toastAfter('#w-unlock-btn'), 'Unlocked.');
  assert.deepEqual(await js(`return [...document.querySelectorAll('#w-to, #w-amt')].map((el) => el.value)`), ['', ''], 'nothing kept for the next unlock');
  assert.equal(await js(`return document.getElementById('modal').open`), false);
  assert.equal(await w.getBalance(TO), 25000001n, 'the closed review sent nothing');
});
