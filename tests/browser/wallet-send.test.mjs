// Send, receive and history in browser mode against a devnet ledger that checks every transaction.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';
import { importText, openWallet, toastOf } from '../lib/wallet-page.mjs';
import * as w from '../../page/wallet/wallet.js';

const PHRASE = w.makeMnemonic();
const [MAIN, , SECOND] = w.deriveRange(PHRASE, 0, 0, 3);
// Funds on both schemes make the legacy index-0 address the main one, while the first standard
// address (the first scanned key) holds coins of its own.
const LEGACY_PHRASE = w.makeMnemonic();
const [LEGACY_MAIN, LEGACY_FUNDED] = w.deriveRangeLegacy(LEGACY_PHRASE, 0, 0, 2);
const [LEGACY_PHRASE_FIRST] = w.deriveRange(LEGACY_PHRASE, 0, 0, 1);
const keyAccount = (byte) => {
  const hex = byte.repeat(32);
  return { hex, priv: w.unhex(hex), addr: w.addrFromPriv(w.unhex(hex)) };
};
const MAX = keyAccount('2a'); // 20050 drib: everything but the fee is 50 drib
const HIST = keyAccount('3b'); // 30 funding transactions: two full pages of history
const STALE = keyAccount('5d');
const MANY = keyAccount('4c'); // 800 coins
const EMPTY = keyAccount('6e');
const YOUNG = keyAccount('7f'); // a mature coin and, funded during its test, a maturing one
const LARGE = keyAccount('8a'); // one large coin and three small ones
const payee = (n) => w.encodeAddress('talvo', new Uint8Array(32).fill(n), 0);

let ledger;
const suite = browserSuite({ start: async () => {
  ledger = await startLedger({
    funds: [
      { phrase: PHRASE, path: 'standard', chain: 0, index: 0, coins: [{ amount: 60000000 }] },
      { phrase: PHRASE, path: 'standard', chain: 0, index: 2, coins: [{ amount: 50000000 }] },
      { phrase: LEGACY_PHRASE, path: 'standard', chain: 0, index: 0, coins: [{ amount: 40000000 }] },
      { phrase: LEGACY_PHRASE, path: 'legacy', chain: 0, index: 1, coins: [{ amount: 60000000 }] },
      { address: MAX.addr, coins: [{ amount: 20050 }] },
      { address: YOUNG.addr, coins: [{ amount: 30000000 }] },
      { address: LARGE.addr, coins: [{ amount: 150000000000 }, { amount: 500000, count: 3 }] },
      { address: STALE.addr, coins: [{ amount: 100000000 }] },
      { address: MANY.addr, coins: [{ amount: 10000, count: 800 }] },
      ...Array.from({ length: 30 }, (_, i) => ({ address: HIST.addr, coins: [{ amount: 1000000 + i }] })),
    ],
  });
  w.setExplorerBase(ledger.url);
  return [ledger];
} });

const open = (t) => openWallet(t, suite, { ledgerUrl: ledger.url });
const text = (page, id) => page.$eval(`#${id}`, (el) => el.textContent);
const submits = async () => (await ledger.control('stats')).byPath['/transactions'] ?? 0;
const shortText = (s, n) => `${s.slice(0, n)}…${s.slice(-6)}`;

/** Fills the send card and presses Send; gives the review's text once it is open. */
async function review(page, to, amount) {
  await page.fill('#w-to', to);
  await page.fill('#w-amt', amount);
  await page.click('#w-send-btn');
  await page.waitForSelector('#modal[open]', { timeout: 60000 });
  return page.$eval('#modal-text', (el) => el.textContent);
}

/** A send confirmed in its review; gives its toast. */
async function send(page, to, amount) {
  await review(page, to, amount);
  return toastOf(page, () => page.click('#modal-ok'), 120000);
}

/** A send refused before any review: gives its toast, and that it cost no explorer request. */
async function refusedSend(page, to, amount) {
  await page.fill('#w-to', to);
  await page.fill('#w-amt', amount);
  const coinRequests = async () => Object.entries((await ledger.control('stats')).byPath).filter(([path]) => path.endsWith('/utxos')).length;
  const before = await coinRequests();
  const shown = await toastOf(page, () => page.click('#w-send-btn'));
  assert.equal(await page.$('#modal[open]'), null, `${to} / ${amount}: no review`);
  assert.equal(await coinRequests(), before, `${to} / ${amount}: no coins fetched`);
  return shown;
}

const reviewOf = (to, amount, fee, total, coins) =>
  [`To: ${to}`, `Amount: ${amount} TVO`, `Fee: ${fee} TVO`, `Total: ${total} TVO`, `Coins spent: ${coins}`].join('\n');

/** The history rows as [link text, link href, direction · status · time line, other side line, amount, amount class]. */
const rows = (page) =>
  page.$$eval('#w-history .txrow', (list) => list.map((row) => {
    const link = row.querySelector('a');
    const [facts, side] = [...row.querySelectorAll('.faint')].map((el) => el.textContent);
    return [link.textContent, link.href, facts.replace(/ · [^·]*\d{4}[^·]*$/, ''), side ?? null, row.lastChild.textContent, row.lastChild.className];
  }));

test('send: refused input costs no request; the review shows what will be paid; an exact amount reaches the ledger, the change goes to the main address', async (t) => {
  const page = await open(t);
  assert.deepEqual(await importText(page, PHRASE), ['Imported. Found funds on 2 address(es).', 'ok']);
  assert.equal(await text(page, 'w-bal'), '1.1');

  const NOT_A_NUMBER = 'The amount is not a number. Enter digits with at most one dot, like 1.5.';
  const refused = [
    ['', '1', 'Enter a recipient and amount.'],
    [payee(1), ' ', 'Enter a recipient and amount.'],
    [payee(1), '1,5', 'Use a dot for decimals, not a comma: 1.5, not 1,5.'],
    [payee(1), '1e3', NOT_A_NUMBER],
    [payee(1), '1.5 TVO', NOT_A_NUMBER],
    [payee(1), 'TVO', NOT_A_NUMBER],
    [payee(1), '0.123456789', 'An amount has at most 8 decimals.'],
    [payee(1), '0', 'The amount must be above 0.'],
    ['talvo:notanaddress', '1', 'A TALVO address has 67 characters; the recipient has 18. Check that none is missing or added.'],
    [w.encodeAddress(`${payee(1)}\u2028memo:talvo`, new Uint8Array(32).fill(9), 0), '1',
      'The recipient holds a space, line break or other invisible character. Paste the address alone, with nothing around it.'],
  ];
  for (const [to, amount, message] of refused) assert.deepEqual(await refusedSend(page, to, amount), [message, 'err'], `${to} / ${amount}`);
  assert.equal(await submits(), 0);

  // The review names everything, the recipient as it is paid; Cancel sends nothing and leaves the form as it was.
  const to = payee(1).toUpperCase();
  assert.equal(await review(page, `  ${to} `, ' 1.00000002 '), reviewOf(payee(1), '1.00000002', '0.0002', '1.00020002', 2));
  await page.click('#modal-cancel');
  await page.waitForFunction(() => !document.getElementById('w-send-btn').disabled);
  assert.equal(await submits(), 0);
  assert.deepEqual([await page.inputValue('#w-to'), await page.inputValue('#w-amt')], [`  ${to} `, ' 1.00000002 ']);

  // The review is answered on purpose: focus starts on its text, where Enter does nothing, and Enter
  // still held from the Send button (its repeats) answers nothing either; Esc cancels.
  await page.focus('#w-send-btn');
  await page.keyboard.down('Enter');
  await page.waitForSelector('#modal[open]', { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modal-text');
  await page.keyboard.down('Enter'); // a repeat of the held key
  await page.keyboard.up('Enter');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(300);
  assert.equal(await page.$eval('#modal', (d) => d.open), true);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('w-send-btn').disabled);
  assert.equal(await submits(), 0);

  // What the history card shows from here on: read again after the send, it keeps its rows meanwhile.
  await page.waitForFunction(() => document.querySelectorAll('#w-history .txrow').length === 2, null, { timeout: 30000 });
  await page.evaluate(() => {
    const box = document.getElementById('w-history');
    window.__historyShown = [];
    new MutationObserver(() => window.__historyShown.push(box.textContent)).observe(box, { childList: true });
  });

  // Pressed twice, Send opens one review; OK pressed twice sends once.
  await page.dblclick('#w-send-btn');
  await page.waitForSelector('#modal[open]');
  const [sent, kind] = await toastOf(page, () => page.dblclick('#modal-ok'), 120000);
  assert.equal(kind, 'ok', sent);
  await page.waitForTimeout(300);
  assert.equal(await submits(), 1);
  const [tx] = await w.getHistory(payee(1), 0);
  assert.equal(sent, `Sent. Tx ${shortText(tx.transaction_id, 16)}`);
  assert.deepEqual([await page.inputValue('#w-to'), await page.inputValue('#w-amt')], ['', '']);
  assert.equal(await w.getBalance(payee(1)), 100000002n);
  assert.equal(await w.getBalance(MAIN.addr), 110000000n - 100000002n - w.FEE_DRIB);
  assert.equal(await w.getBalance(SECOND.addr), 0n);

  // 3.5 s later the balance and the history follow: the send shows as sent, with its fee, above
  // the fundings of both addresses (the history is the whole wallet's).
  await page.waitForFunction(() => document.getElementById('w-bal').textContent === '0.09979998', null, { timeout: 30000 });
  await page.waitForFunction(() => document.querySelector('#w-history .txrow')?.textContent.includes('Sent'), null, { timeout: 30000 });
  assert.equal((await page.evaluate(() => window.__historyShown)).includes('Loading…'), false);
  const [newest, ...fundings] = await rows(page);
  assert.deepEqual(newest.slice(2), ['Sent · confirmed', `to ${shortText(payee(1), 20)} · fee 0.0002 TVO`, '−1.00000002 TVO', 'txamt out']);
  assert.deepEqual(fundings.map((row) => row.slice(2, 3)).flat(), ['Received · confirmed', 'Received · confirmed']);
});

test('available counts only the coins spendable now, maturing ones are named beside it, and Send max spends exactly the spendable', async (t) => {
  await ledger.control('daa', { rate: 0 });
  t.after(() => ledger.control('daa', { rate: 50 }));
  await ledger.control('fund', [{ address: YOUNG.addr, coins: [{ amount: 20000000, age: 0 }] }]);
  const page = await open(t);
  await importText(page, YOUNG.hex);
  await page.waitForFunction(() => document.getElementById('w-avail').textContent !== '');
  assert.deepEqual([await text(page, 'w-bal'), await text(page, 'w-avail'), await text(page, 'w-maturing')], ['0.5', 'available: 0.2998 TVO', 'maturing: 0.2 TVO, spendable in about 4 minutes']);
  await page.click('#w-max');
  await page.waitForFunction(() => document.getElementById('w-amt').value !== '');
  assert.equal(await page.inputValue('#w-amt'), '0.2998');
  await page.fill('#w-to', payee(6));
  await page.fill('#w-amt', '0.3');
  assert.deepEqual(await toastOf(page, () => page.click('#w-send-btn')), ['Error: Insufficient mature balance. Still maturing: 0.2 TVO, spendable in about 4 minutes.', 'err']);
  assert.equal(await page.$('#modal[open]'), null);

  await ledger.control('daa', { advance: 201 });
  await page.click('#w-refresh-btn');
  await page.waitForFunction(() => document.getElementById('w-maturing').textContent === '');
  assert.equal(await text(page, 'w-avail'), 'available: 0.4998 TVO');
});

test('a tiny send spends a small coin: the large one stays available, and the change says when it can be spent', async (t) => {
  const page = await open(t);
  await importText(page, LARGE.hex);
  await page.waitForFunction(() => document.getElementById('w-avail').textContent !== '');
  assert.equal(await text(page, 'w-avail'), 'available: 1,500.0148 TVO');
  await ledger.control('daa', { rate: 0 });
  t.after(() => ledger.control('daa', { rate: 50 }));
  assert.equal(await review(page, payee(7), '0.00000001'), `${reviewOf(payee(7), '0.00000001', '0.0002', '0.00020001', 1)}\nThe fee is larger than the amount sent.`);
  const [sent, kind] = await toastOf(page, () => page.click('#modal-ok'), 120000);
  assert.equal(kind, 'ok', sent);
  const [tx] = await w.getHistory(payee(7), 0);
  assert.deepEqual(tx.inputs.map((i) => i.previous_outpoint_amount), [500000n]);
  await page.waitForFunction(() => document.getElementById('w-maturing').textContent !== '', null, { timeout: 30000 });
  assert.deepEqual([await text(page, 'w-avail'), await text(page, 'w-maturing')],
    ['available: 1,500.0098 TVO', 'maturing: 0.00479999 TVO, spendable in about 4 minutes']);
});

test('the change of a wallet whose main address is a legacy one goes to that address', async (t) => {
  const page = await open(t);
  assert.deepEqual(await importText(page, LEGACY_PHRASE), ['Imported. Found funds on 2 address(es).', 'ok']);
  assert.equal(await text(page, 'w-addr'), LEGACY_MAIN.addr);
  const [sent, kind] = await send(page, payee(6), '0.5'); // spends the legacy coin of 0.6 TVO alone
  assert.equal(kind, 'ok', sent);
  assert.equal(await w.getBalance(LEGACY_MAIN.addr), 10000000n - w.FEE_DRIB);
  assert.equal(await w.getBalance(LEGACY_FUNDED.addr), 0n);
  assert.equal(await w.getBalance(LEGACY_PHRASE_FIRST.addr), 40000000n);
});

test('rejected sends show the explorer reason, or its whole answer when it names none', async (t) => {
  const page = await open(t);
  await importText(page, STALE.hex);
  // Spend the coin behind the page's back, then let the page see the coin list from before.
  const stale = await (await fetch(`${ledger.url}/addresses/${encodeURIComponent(STALE.addr)}/utxos`)).text();
  const { daa } = await w.getDag();
  const spent = w.buildSendTxHD(new Map([[STALE.addr, STALE.priv]]), STALE.addr, payee(2), 1000n, w.FEE_DRIB, new Map([[STALE.addr, await w.getUtxos(STALE.addr)]]), daa);
  assert.equal((await w.submitTx(spent.body)).status, 200);
  const cors = { 'access-control-allow-origin': '*' };
  await page.route('**/utxos', (route) => route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: stale }));

  const [reason, kind] = await send(page, payee(3), '0.5');
  assert.equal(kind, 'err');
  assert.match(reason, /^Rejected: input 0: outpoint [0-9a-f]{64}:0 is unknown or already spent$/);

  await page.route('**/transactions', (route) => route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: '{"accepted":true}' }));
  assert.deepEqual(await send(page, payee(3), '0.5'), ['Rejected: {"accepted":true}', 'err']);
  assert.equal(await page.$eval('#w-send-btn', (b) => [b.disabled, b.textContent].join()), 'false,Send');
});

test('send max writes the exact amount as plain text and empties the address', async (t) => {
  const page = await open(t);
  await importText(page, MAX.hex);
  await page.click('#w-max');
  await page.waitForFunction(() => document.getElementById('w-amt').value !== ''); // after the coins are read
  assert.equal(await page.inputValue('#w-amt'), '0.0000005'); // not 5e-7
  const [sent, kind] = await send(page, payee(4), '0.0000005');
  assert.equal(kind, 'ok', sent);
  assert.equal(await w.getBalance(payee(4)), 50n);
  assert.equal(await w.getBalance(MAX.addr), 0n);
  await page.waitForFunction(() => document.getElementById('w-bal').textContent === '0', null, { timeout: 30000 });
  assert.deepEqual(await toastOf(page, () => page.click('#w-max')), ['Not enough balance to send.', 'err']);
});

test('history: rows from the explorer as plain text, pending or confirmed; Next only while another page exists', async (t) => {
  const page = await open(t);
  // The first page comes back with markup in the explorer's texts, and one transaction not yet accepted.
  const markup = '<img src=x onerror="window.__ran=1"><b>id</b>';
  await page.route('**/full-transactions?*offset=0*', async (route) => {
    const answer = await (await route.fetch()).json();
    Object.assign(answer[0], { transaction_id: markup, block_time: '<i>0</i>' });
    answer[1].outputs[0].script_public_key_address = '<b>addr</b>';
    answer[2].is_accepted = false;
    delete answer[3].is_accepted;
    await route.fulfill({ status: 200, headers: { 'access-control-allow-origin': '*' }, json: answer });
  });
  await importText(page, HIST.hex);
  await page.waitForFunction(() => document.querySelectorAll('#w-history .txrow').length === 15, null, { timeout: 30000 });
  const nav = () => page.evaluate(() => ['w-histnav', 'w-hprev', 'w-hnext'].map((id) => {
    const el = document.getElementById(id);
    return id === 'w-histnav' ? !el.hidden : !el.disabled;
  }).concat(document.getElementById('w-hpage').textContent));

  const first = await rows(page);
  const explorer = await page.$eval('footer a[href*="explorer"]', (a) => a.href.replace(/\/$/, ''));
  assert.deepEqual(first[0], [shortText(markup, 14), `${explorer}/txs/${encodeURIComponent(markup)}`, 'Received · confirmed', null, '+0.01000029 TVO', 'txamt in']);
  assert.deepEqual(first[1].slice(2), ['Received · confirmed', null, '+0 TVO', 'txamt in']); // its output went to another address
  assert.deepEqual(first[2].slice(2, 4), ['Received · pending', null]);
  assert.deepEqual(first[3].slice(2, 4), ['Received', null]); // the explorer did not say
  assert.equal(await page.$$eval('#w-history img, #w-history b, #w-history i', (found) => found.length), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  await page.waitForFunction(() => !document.getElementById('w-hnext').disabled); // once the next page is known to hold something
  assert.deepEqual(await nav(), [true, false, true, 'page 1 · older entries are read as you page']);

  await page.click('#w-hnext');
  await page.waitForFunction(() => document.getElementById('w-hpage').textContent === 'page 2');
  const second = await rows(page);
  assert.equal(second.length, 15);
  assert.deepEqual(second.at(-1).slice(4), ['+0.01 TVO', 'txamt in']); // the oldest funding
  // A full last page: nothing follows it, so Next stays off.
  await page.waitForTimeout(500);
  assert.deepEqual(await nav(), [true, true, false, 'page 2']);
  await page.click('#w-hprev');
  await page.waitForFunction(() => document.getElementById('w-hpage').textContent === 'page 1' && document.querySelectorAll('#w-history .txrow').length === 15);
  await page.waitForFunction(() => !document.getElementById('w-hnext').disabled);

  // The explorer link opens in a new window.
  await suite.browser.context.route(`${explorer}/txs/*`, (route) => route.fulfill({ contentType: 'text/html', body: 'transaction' }));
  t.after(() => suite.browser.context.unroute(`${explorer}/txs/*`));
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#w-history .txrow:nth-child(2) a')]);
  await popup.waitForLoadState();
  assert.match(popup.url(), new RegExp(`^${explorer}/txs/[0-9a-f]{64}$`));
  await popup.close();
});

test('receive: the QR code on the page reads back as the main address; copy reports what the clipboard did', async (t) => {
  const page = await open(t);
  await importText(page, EMPTY.hex);
  assert.equal(await text(page, 'w-addr'), EMPTY.addr);
  const png = await page.$eval('#w-qr', (c) => [c.width, c.height, c.toDataURL('image/png')]);
  assert.deepEqual(png.slice(0, 2), [148, 148]);
  const dir = mkdtempSync(join(tmpdir(), 'talvo-qr-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(join(dir, 'qr.png'), Buffer.from(png[2].split(',')[1], 'base64'));
  assert.equal(execFileSync('zbarimg', ['--raw', '-q', join(dir, 'qr.png')], { encoding: 'utf8' }).trim(), EMPTY.addr);

  await suite.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.server.origin });
  assert.deepEqual(await toastOf(page, () => page.click('#w-copy-btn')), ['Address copied.', 'ok']);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), EMPTY.addr);
  await page.evaluate(() => (navigator.clipboard.writeText = () => Promise.reject(new DOMException('denied', 'NotAllowedError'))));
  const [failed, kind] = await toastOf(page, () => page.click('#w-copy-btn'));
  assert.equal(kind, 'err');
  assert.match(failed, /^Copy failed/);
});

test('an 800-input send is signed off the page thread: its timers keep firing meanwhile', async (t) => {
  // Signed on the page's thread, the send would be one long stall; the bound is relative so that
  // a slow or busy machine does not decide the outcome.
  const page = await open(t);
  await importText(page, MANY.hex);
  await page.fill('#w-to', payee(5));
  await page.fill('#w-amt', '0.0798'); // 800 coins of 10000 drib, less the fee
  // Largest gap between timer callbacks from the click until the send's toast.
  await page.evaluate(() => {
    window.__gaps = { max: 0, done: false };
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      window.__gaps.max = Math.max(window.__gaps.max, now - last);
      last = now;
      if (!window.__gaps.done) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
  });
  await page.click('#w-send-btn');
  await page.waitForSelector('#modal[open]', { timeout: 60000 });
  assert.match(await page.$eval('#modal-text', (el) => el.textContent), /\nCoins spent: 800$/);
  const started = Date.now();
  const [sent, kind] = await toastOf(page, () => page.click('#modal-ok'), 300000);
  const sendMs = Date.now() - started;
  const maxGap = await page.evaluate(() => ((window.__gaps.done = true), window.__gaps.max));
  assert.equal(kind, 'ok', sent);
  const [tx] = await w.getHistory(payee(5), 0);
  assert.equal(tx.inputs.length, 800);
  assert.equal(await w.getBalance(payee(5)), 7980000n);
  t.diagnostic(`send ${sendMs} ms, largest timer gap meanwhile ${maxGap.toFixed(0)} ms`);
  assert.ok(maxGap < sendMs / 4, `the page stalled for ${maxGap.toFixed(0)} of the send's ${sendMs} ms`);
});
