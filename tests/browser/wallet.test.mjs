// The wallet screen in browser mode against a devnet ledger: create, lock, unlock, reveal, switch and
// import, the lookups they cost, and what the user sees when the explorer cannot be reached.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { beforeEach, test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';
import { PASSWORD, clickAndAnswer, importText, openWallet as openWalletPage, toastOf } from '../lib/wallet-page.mjs';
import * as w from '../../page/wallet/wallet.js';

const LEGACY_PHRASE = w.makeMnemonic();
const EMPTY_PHRASE = w.makeMnemonic();
const KEY_HEX = '1f'.repeat(32);
const standardAddr = (phrase) => w.deriveRange(phrase, 0, 0, 1)[0].addr;
const legacyAddr = (phrase) => w.deriveRangeLegacy(phrase, 0, 0, 1)[0].addr;
const FIXED = JSON.parse(readFileSync(new URL('../fixtures/keystore-records.json', import.meta.url), 'utf8'));
const EXPLORER_DOWN = 'Wallet open, but the explorer could not be reached. Press Refresh to load the balance.';

let ledger;
const suite = browserSuite({ start: async () => [
  (ledger = await startLedger({
    funds: [{ phrase: LEGACY_PHRASE, path: 'legacy', chain: 0, index: 5, coins: [{ amount: 250000000 }] }],
  })),
] });
beforeEach(() => ledger.control('faults', { reset: true }));

async function balanceLookups() {
  const { byPath } = await ledger.control('stats');
  return Object.entries(byPath).filter(([path]) => path.endsWith('/balance')).reduce((n, [, count]) => n + count, 0);
}

/** The shared wallet page; a bare browser dialog fails the test. */
async function openWallet(t, storage = {}) {
  const page = await openWalletPage(t, suite, { ledgerUrl: ledger.url, storage });
  const bare = [];
  page.on('dialog', (d) => {
    bare.push(d.type());
    d.dismiss();
  });
  t.after(() => assert.deepEqual(bare, []));
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (el) => el.textContent);
const visible = (page, id) => page.$eval(`#${id}`, (el) => el.checkVisibility());
const state = (page) =>
  page.evaluate(() => ['setup', 'unlock', 'view'].filter((s) => document.getElementById(`w-${s}`).checkVisibility()));
const shortAddr = (addr, n) => `${addr.slice(0, n)}…${addr.slice(-6)}`;
const focused = (page) => page.evaluate(() => document.activeElement?.id);
const storedRecord = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2')));

async function createWallet(page) {
  await page.fill('#w-newpass', PASSWORD);
  await page.fill('#w-newpass2', PASSWORD);
  return toastOf(page, () => page.click('#w-create-btn'));
}

test('a wallet from setup to switch: create, lock, unlock, reveal, switch, import from the legacy scheme', async (t) => {
  const page = await openWallet(t);
  assert.deepEqual(await state(page), ['setup']);

  // Labels and placeholders of the setup, import and unlock forms.
  const form = await page.evaluate(() =>
    ['w-newpass', 'w-newpass2', 'w-impkey', 'w-imppass', 'w-imppass2', 'w-pass'].map((id) => [
      document.querySelector(`label[for="${id}"]`).textContent, document.getElementById(id).placeholder]));
  assert.deepEqual(form, [
    ['Password (min 8 characters)', 'password'], ['Confirm password', 'repeat'],
    ['Recovery phrase (12 or 24 words) or private key (64 hex)', 'enter your recovery phrase, or a 64-hex private key'],
    ['New password (min 8 characters)', 'password'], ['Confirm password', 'repeat'], ['Password', 'password'],
  ]);
  await page.click('#w-show-import');
  assert.equal(await visible(page, 'w-import-card'), true);
  await page.click('#w-show-import');
  assert.equal(await visible(page, 'w-import-card'), false);

  // Strength label and the show-password switch of the two new-password fields.
  await page.fill('#w-newpass', 'abcdefgh');
  assert.equal(await text(page, 'w-strength'), 'Weak password');
  await page.fill('#w-newpass', '');
  assert.equal(await text(page, 'w-strength'), '');
  await page.check('.pw-tog[data-for="w-newpass w-newpass2"]');
  assert.deepEqual(await page.evaluate(() => ['w-newpass', 'w-newpass2', 'w-pass'].map((id) => document.getElementById(id).type)), ['text', 'text', 'password']);
  await page.uncheck('.pw-tog[data-for="w-newpass w-newpass2"]');
  assert.equal(await page.$eval('#w-newpass', (el) => el.type), 'password');

  // Create: password errors, then a wallet; the keystore record and the open view.
  for (const [pass, pass2, message] of [['short', 'short', 'Password must be at least 8 characters.'], [PASSWORD, 'other pass', 'Passwords do not match.']]) {
    await page.fill('#w-newpass', pass);
    await page.fill('#w-newpass2', pass2);
    assert.deepEqual(await toastOf(page, () => page.click('#w-create-btn')), [message, 'err']);
  }
  assert.equal(await page.evaluate(() => localStorage.length), 0);
  // Enter in the confirm field creates the wallet (its password shown meanwhile).
  await page.fill('#w-newpass', PASSWORD);
  await page.fill('#w-newpass2', PASSWORD);
  await page.check('.pw-tog[data-for="w-newpass w-newpass2"]');
  assert.deepEqual(await toastOf(page, () => page.press('#w-newpass2', 'Enter')), ['Wallet created. Write down your recovery phrase now.', 'ok']);
  const record = JSON.parse(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2')));
  const phrase = await text(page, 'w-reveal-key');
  assert.equal(phrase.split(' ').length, 24);
  assert.deepEqual(Object.keys(record), ['v', 'type', 'salt', 'iv', 'ct', 'addr', 'name', 'fp', 'backup', 'known']);
  assert.deepEqual(record.known, { used: [], issued: 1 }, 'a new wallet has used nothing: it is never scanned');
  assert.deepEqual([record.name, record.backup], ['Wallet 1', false]);
  assert.equal(record.v, 2);
  assert.equal(record.type, 'hd');
  assert.match(record.salt, /^[0-9a-f]{32}$/);
  assert.match(record.iv, /^[0-9a-f]{24}$/);
  assert.equal(record.ct.length, 2 * (phrase.length + 16));
  assert.equal(record.addr, standardAddr(phrase));
  assert.deepEqual(await state(page), ['view']);
  assert.equal(await text(page, 'w-addr'), record.addr);
  assert.equal(await text(page, 'w-bal'), '0');
  assert.equal(await text(page, 'w-addrcount'), '0 of 5 known addresses hold funds');
  assert.equal(await text(page, 'w-avail'), '');
  assert.equal(await text(page, 'd-addr'), shortAddr(record.addr, 24));

  // Lock: the unlock form names the stored address; a wrong password keeps the field and the lock.
  assert.equal(await focused(page), 'w-title');
  await page.click('#w-lock-btn');
  assert.deepEqual(await state(page), ['unlock']);
  assert.equal(await focused(page), 'w-pass');
  // Every form starts with its password hidden, whatever an earlier one showed.
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#tab-wallet .pw-tog')].filter((box) => box.checked).length), 0);
  assert.deepEqual(await page.evaluate(() =>
    ['w-newpass', 'w-newpass2', 'w-imppass', 'w-imppass2', 'w-pass'].filter((id) => document.getElementById(id).type !== 'password')), []);
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr(record.addr, 20));
  assert.equal(await text(page, 'd-addr'), 'Locked');
  assert.equal(await text(page, 'd-bal'), '-');
  await page.fill('#w-pass', 'wrong password');
  assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn')), ['Wrong password.', 'err']);
  assert.equal(await page.inputValue('#w-pass'), 'wrong password');
  assert.deepEqual(await state(page), ['unlock']);

  // Unlock with Enter: the button says it unlocks, then comes back; a wallet made here is not scanned.
  const labels = [];
  await page.exposeFunction('unlockLabel', (label) => labels.push(label));
  await page.evaluate(() => {
    const button = document.getElementById('w-unlock-btn');
    new MutationObserver(() => window.unlockLabel(`${button.textContent}|${button.disabled}`)).observe(button, { childList: true, attributes: true });
  });
  await page.fill('#w-pass', PASSWORD);
  assert.deepEqual(await toastOf(page, () => page.press('#w-pass', 'Enter')), ['Unlocked.', 'ok']);
  assert.equal(await page.inputValue('#w-pass'), '');
  assert.ok(labels.includes('Unlocking…|true') && !labels.some((label) => label.startsWith('Checking')), labels.join());
  assert.deepEqual(await page.$eval('#w-unlock-btn', (el) => [el.textContent, el.disabled]), ['Unlock', false]);
  assert.deepEqual(await state(page), ['view']);
  assert.equal(await focused(page), 'w-title');
  assert.equal(await visible(page, 'w-reveal2'), false);

  // Reveal: a cancelled or empty answer does nothing, a wrong password is refused, the right one shows the phrase.
  await page.$eval('#toast', (el) => (el.textContent = ''));
  await clickAndAnswer(page, '#w-backup-btn', null);
  await clickAndAnswer(page, '#w-backup-btn', '');
  await page.waitForTimeout(200);
  assert.equal(await text(page, 'toast'), '', 'no answer, no toast');
  assert.deepEqual(await toastOf(page, () => clickAndAnswer(page, '#w-backup-btn', 'nope nope nope')), ['Wrong password.', 'err']);
  assert.equal(await visible(page, 'w-reveal2'), false);
  assert.deepEqual(await toastOf(page, () => clickAndAnswer(page, '#w-backup-btn', PASSWORD)), ['Revealed. Keep it secret.', 'ok']);
  assert.equal(await text(page, 'w-reveal2-key'), phrase);
  assert.equal(await page.$$eval('#w-reveal2-key .word', (spans) => spans.length), 24, 'numbered words');
  await page.click('#w-reveal2-hide');
  assert.equal(await visible(page, 'w-reveal2'), false);
  assert.equal(await text(page, 'w-reveal2-key'), '');

  // Switch: the setup form shows, no phrase of the old wallet is left on the page, and the record
  // stays: the way back leads to it.
  assert.equal(await visible(page, 'w-replace-note'), false);
  assert.deepEqual(await toastOf(page, () => page.click('#w-switch-btn')), ['Your wallets stay on this device. Create or import another one.', 'ok']);
  assert.deepEqual(await state(page), ['setup']);
  assert.deepEqual(await storedRecord(page), record);
  assert.equal(await page.evaluate((p) => document.body.textContent.includes(p), phrase), false);
  assert.equal(await text(page, 'd-addr'), 'Locked');
  await page.click('#w-switch-back');
  assert.deepEqual(await state(page), ['unlock']);
  assert.equal(await focused(page), 'w-pass');
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr(record.addr, 20));
  await page.click('#w-unlock-switch');
  assert.deepEqual(await state(page), ['setup']);
  assert.equal(await visible(page, 'w-replace-note'), true);
  // A refused import keeps the stored wallet too.
  assert.deepEqual(await importText(page, KEY_HEX.slice(2)), ['Enter a 12/24-word phrase or a 64-hex private key.', 'err']);
  assert.deepEqual(await storedRecord(page), record);

  // Import a phrase whose only funds lie on the legacy receive chain, at index 5: it is kept beside
  // the first wallet, and once its scan has moved the main address its record names it by it.
  assert.deepEqual(await importText(page, LEGACY_PHRASE), ['Imported. Found funds on 1 address(es).', 'ok']);
  assert.deepEqual(await storedRecord(page), record);
  const added = JSON.parse(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2_2')));
  assert.deepEqual(Object.keys(added), ['v', 'type', 'salt', 'iv', 'ct', 'addr', 'name', 'fp', 'known']);
  assert.deepEqual(added.known, { used: ['l0:5'], issued: 1 });
  assert.equal(added.addr, legacyAddr(LEGACY_PHRASE));
  assert.equal(await text(page, 'w-addr'), legacyAddr(LEGACY_PHRASE));
  assert.equal(await text(page, 'w-bal'), '2.5');
  assert.equal(await text(page, 'd-bal'), '2.5');
  assert.equal(await text(page, 'w-addrcount'), '1 of 504 known addresses hold funds');
  assert.equal(await text(page, 'w-avail'), 'available: 2.4998 TVO');
  assert.equal(await text(page, 'w-maturing'), '');
  assert.deepEqual(await page.$eval('#w-import-btn', (el) => [el.textContent, el.disabled]), ['Import', false]);
  assert.deepEqual([await page.inputValue('#w-impkey'), await page.inputValue('#w-imppass')], ['', '']);
  await page.click('#w-lock-btn');
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr(legacyAddr(LEGACY_PHRASE), 20));
  assert.equal(await visible(page, 'w-replace-note'), false);
});

/** The page's heap after a full collection, as the text of a heap snapshot (every string still reachable). */
async function heapText(page) {
  const cdp = await page.context().newCDPSession(page);
  const chunks = [];
  cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  await cdp.detach();
  return chunks.join('');
}

test('a locked wallet leaves its recovery phrase nowhere in the page', async (t) => {
  const page = await openWallet(t);
  await createWallet(page);
  const phrase = await text(page, 'w-reveal-key');
  // The balance and history cards read the new wallet, each keeping what it was drawn for.
  await page.waitForFunction(() => document.getElementById('w-history').textContent === 'No transactions yet.');
  assert.equal((await heapText(page)).includes(phrase), true, 'the open wallet holds its phrase');
  await page.click('#w-lock-btn');
  assert.deepEqual(await state(page), ['unlock']);
  assert.equal((await heapText(page)).includes(phrase), false);
});

test('import: what is refused, how keys and phrases are read', async (t) => {
  const page = await openWallet(t);
  const words = EMPTY_PHRASE.split(' ');
  const shouting = `  ${words.slice(0, 3).join(' ').toUpperCase()}   ${words.slice(3).join(' ')}\n`;
  const cases = [
    { secret: EMPTY_PHRASE, pass: 'seven77', toast: ['Password must be at least 8 characters.', 'err'] },
    { secret: EMPTY_PHRASE, repeat: `${PASSWORD}x`, toast: ['Passwords do not match.', 'err'] },
    { secret: [...words.slice(0, 4), 'abandonn', ...words.slice(5)].join(' '), toast: ['Word 5 ("abandonn") is not in the recovery phrase word list.', 'err'] },
    { secret: words.slice(0, 11).join(' '), toast: ['Enter a 12/24-word phrase or a 64-hex private key.', 'err'] },
    { secret: [...words.slice(0, 12), 'abandon'].join(' '), toast: ['Recovery phrase is invalid, check the words and their order.', 'err'] },
    { secret: `0X${KEY_HEX}`, toast: ['Enter a 12/24-word phrase or a 64-hex private key.', 'err'] },
    { secret: KEY_HEX.slice(2), toast: ['Enter a 12/24-word phrase or a 64-hex private key.', 'err'] },
    { secret: '0'.repeat(64), toast: ['Invalid private key.', 'err'] },
    { secret: 'F'.repeat(64), toast: ['Invalid private key.', 'err'] },
    { secret: `0x${KEY_HEX.toUpperCase()}`, toast: ['Wallet imported.', 'ok'], addr: w.addrFromPriv(w.unhex(KEY_HEX)), count: 'single address', reveal: KEY_HEX },
    { secret: shouting, toast: ['Wallet imported.', 'ok'], addr: standardAddr(EMPTY_PHRASE), count: '0 of 480 known addresses hold funds', reveal: shouting.trim().split(/\s+/).join(' ') },
  ];
  for (const c of cases) {
    assert.deepEqual(await importText(page, c.secret, c.pass, c.repeat), c.toast, c.secret);
    assert.deepEqual(await page.$eval('#w-import-btn', (el) => [el.textContent, el.disabled]), ['Import', false]);
    if (!c.addr) {
      assert.deepEqual(await state(page), ['setup'], c.secret);
      continue;
    }
    assert.equal(await text(page, 'w-addr'), c.addr);
    assert.equal(await text(page, 'w-addrcount'), c.count);
    await toastOf(page, () => clickAndAnswer(page, '#w-backup-btn', PASSWORD));
    assert.equal(await text(page, 'w-reveal2-key'), c.reveal, 'revealed as typed, one word to a number');
    await toastOf(page, () => page.click('#w-switch-btn'));
  }
});

test('a new phrase shows as 24 numbered words, hidden while it is checked, and the wallet says its backup is pending until three words, asked by number, are typed right', async (t) => {
  const page = await openWallet(t);
  await page.fill('#w-newpass', PASSWORD);
  await page.fill('#w-newpass2', PASSWORD);
  await page.click('#w-create-btn');
  await page.waitForFunction(() => document.getElementById('w-reveal-key').textContent !== '');
  assert.equal(await visible(page, 'w-setup'), false, 'no create form beside a new phrase');
  await page.waitForFunction(() => document.getElementById('toast').textContent !== '', null, { timeout: 30000 });
  await page.waitForTimeout(300); // nothing may take it away once the wallet is open
  assert.deepEqual(await state(page), ['view']);
  assert.equal(await visible(page, 'w-reveal-key'), true);
  assert.equal(await visible(page, 'w-backup-note'), false, 'the phrase on screen has its own check');
  const phrase = await text(page, 'w-reveal-key');
  const words = phrase.split(' ');
  assert.equal(words.length, 24);
  assert.equal(w.checkMnemonic(phrase), true);
  // One word to a numbered place on screen; selected and copied, it is the phrase itself.
  assert.deepEqual(await page.$$eval('#w-reveal-key .word', (spans) => spans.map((s) => s.textContent)), words);
  assert.equal(await page.evaluate(() => {
    getSelection().selectAllChildren(document.getElementById('w-reveal-key'));
    return getSelection().toString();
  }), phrase);

  // The check names three different word numbers; what was asked is read from the question.
  const askedNumbers = async () => {
    await page.click('#w-reveal-done');
    await page.waitForSelector('#modal[open]');
    const question = await text(page, 'modal-text');
    assert.equal(await page.$eval('#w-reveal-key', (el) => el.checkVisibility({ visibilityProperty: true })), false, 'the words are hidden meanwhile');
    const asked = question.match(/words (\d+), (\d+) and (\d+) of/).slice(1).map(Number);
    assert.equal(new Set(asked).size, 3, question);
    assert.ok(asked.every((n) => n >= 1 && n <= 24), question);
    return asked;
  };
  const answer = async (typed) => {
    await page.fill('#modal-input', typed);
    return toastOf(page, () => page.click('#modal-ok'));
  };
  let asked = await askedNumbers();
  await page.click('#modal-cancel');
  assert.equal(await text(page, 'w-reveal-key'), phrase, 'a cancelled check keeps the phrase');
  for (const wrong of [(a) => a.map((n) => words[n % 24]).join(' '), (a) => a.slice(0, 2).map((n) => words[n - 1]).join(' ')]) {
    asked = await askedNumbers();
    const [message, kind] = await answer(wrong(asked));
    assert.equal(kind, 'err');
    assert.equal(message, `Those are not words ${asked[0]}, ${asked[1]} and ${asked[2]} of your phrase. Compare your copy with the words on screen and try again.`);
    assert.equal(await text(page, 'w-reveal-key'), phrase);
    assert.equal(await visible(page, 'w-reveal'), true);
  }
  asked = await askedNumbers();
  assert.deepEqual(await answer(` ${asked.map((n) => words[n - 1].toUpperCase()).join('  ')} `), ['Recovery phrase checked. Keep your written copy safe and private.', 'ok']);
  assert.equal(await visible(page, 'w-reveal'), false);
  assert.equal(await text(page, 'w-reveal-key'), '');
  assert.equal((await storedRecord(page)).backup, undefined, 'the backup is done for good');
  await page.click('#w-lock-btn');
  await page.fill('#w-pass', PASSWORD);
  await toastOf(page, () => page.click('#w-unlock-btn'));
  assert.equal(await visible(page, 'w-backup-note'), false);
});

test('a backup never checked is said on the wallet until the revealed phrase is checked, even after a lock', async (t) => {
  const page = await openWallet(t);
  await createWallet(page);
  await page.click('#w-lock-btn');
  await page.fill('#w-pass', PASSWORD);
  await toastOf(page, () => page.click('#w-unlock-btn'));
  assert.equal(await visible(page, 'w-backup-note'), true);
  await toastOf(page, () => clickAndAnswer(page, '#w-backup-now', PASSWORD));
  const words = await page.$$eval('#w-reveal2-key .word', (spans) => spans.map((s) => s.textContent));
  assert.equal(words.length, 24);
  await page.click('#w-reveal2-check');
  await page.waitForSelector('#modal[open]');
  assert.equal(await page.$eval('#w-reveal2-key', (el) => el.checkVisibility({ visibilityProperty: true })), false, 'the words are hidden meanwhile');
  const asked = (await text(page, 'modal-text')).match(/words (\d+), (\d+) and (\d+) of/).slice(1).map(Number);
  await page.fill('#modal-input', asked.map((n) => words[n - 1]).join(' '));
  assert.deepEqual(await toastOf(page, () => page.click('#modal-ok')), ['Recovery phrase checked. Keep your written copy safe and private.', 'ok']);
  assert.equal(await visible(page, 'w-backup-note'), false);
  assert.equal(await visible(page, 'w-reveal2'), false);
  // Once checked, a reveal offers no check again.
  await toastOf(page, () => clickAndAnswer(page, '#w-backup-btn', PASSWORD));
  assert.equal(await visible(page, 'w-reveal2-check'), false);
});

test('several wallets: the old record stays readable where it is, new ones are kept beside it, listed by name and address, and removed only with their own password', async (t) => {
  const page = await openWallet(t, { talvo_keystore_v2: JSON.stringify(FIXED.records[0].record) });
  assert.deepEqual(await state(page), ['unlock']);
  assert.equal(await visible(page, 'w-wallets'), false, 'one wallet: nothing to choose');
  assert.equal(await text(page, 'w-unlock-name'), 'Wallet 1');
  await page.click('#w-unlock-switch');
  assert.deepEqual(await importText(page, KEY_HEX), ['Wallet imported.', 'ok']);
  await page.click('#w-lock-btn');

  const keyAddr = w.addrFromPriv(w.unhex(KEY_HEX));
  const listed = () => page.$$eval('#w-wallets label', (labels) => labels.map((l) => [l.querySelector('input').checked, l.querySelector('b').textContent, l.querySelector('.mono').textContent]));
  assert.equal(await visible(page, 'w-wallets'), true);
  assert.deepEqual(await listed(), [[false, 'Wallet 1', shortAddr('talvo:fixture', 20)], [true, 'Wallet 2', shortAddr(keyAddr, 20)]]);
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr(keyAddr, 20));

  // The first wallet, chosen and opened with its own password.
  await page.check('#w-wallets input[value="talvo_keystore_v2"]');
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr('talvo:fixture', 20));
  await page.fill('#w-pass', PASSWORD);
  assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn')), ['Wrong password.', 'err']);
  await page.fill('#w-pass', FIXED.password);
  assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn'), 60000), ['Unlocked.', 'ok']);
  assert.equal(await text(page, 'w-addr'), standardAddr(FIXED.phrase));
  // Renamed while open: the locked screen lists it by its new name.
  assert.deepEqual(await toastOf(page, () => clickAndAnswer(page, '#w-rename-btn', '  Savings ')), ['This wallet is now called "Savings".', 'ok']);
  await page.click('#w-lock-btn');
  assert.deepEqual((await listed()).map((row) => row.slice(0, 2)), [[true, 'Savings'], [false, 'Wallet 2']], 'the wallet last open is offered');

  // Removing asks for that wallet's password and says what is lost.
  await page.check('#w-wallets input[value="talvo_keystore_v2_2"]');
  await page.click('#w-remove');
  await page.waitForSelector('#modal[open]');
  assert.match(await text(page, 'modal-text'), /^Remove "Wallet 2" \(.+\) from this device\? Only its recovery phrase \(or private key\) can bring it back/);
  await page.click('#modal-cancel');
  assert.deepEqual(await toastOf(page, () => clickAndAnswer(page, '#w-remove', FIXED.password)), ['Wrong password. Nothing was removed.', 'err']);
  assert.equal(await page.evaluate(() => localStorage.length), 2);
  assert.deepEqual(await toastOf(page, () => clickAndAnswer(page, '#w-remove', PASSWORD)), ['"Wallet 2" was removed from this device.', 'ok']);
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2_2')), null);
  assert.equal(await visible(page, 'w-wallets'), false);
  assert.equal(await text(page, 'w-unlock-addr'), shortAddr(standardAddr(FIXED.phrase), 20));

  // The same phrase imported again is the wallet kept here: nothing is written, and it opens with its own password.
  const kept = await page.evaluate(() => localStorage.getItem('talvo_keystore_v2'));
  await page.click('#w-unlock-switch');
  assert.deepEqual(await importText(page, FIXED.phrase, 'a new password'),
    ['This wallet is already on this device as "Savings". Enter its password to open it.', 'ok']);
  assert.deepEqual(await state(page), ['unlock']);
  assert.deepEqual(JSON.parse(await page.evaluate(() => JSON.stringify(Object.keys(localStorage)))), ['talvo_keystore_v2']);
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_keystore_v2')), kept);
  await page.fill('#w-pass', FIXED.password);
  assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn'), 60000), ['Unlocked.', 'ok']);
});

test('the wallet locks itself after the chosen time without use, hidden or not; never, when so chosen', async (t) => {
  const page = await openWalletPage(t, suite, { ledgerUrl: ledger.url, prepare: (p) => p.clock.install() });
  await importText(page, KEY_HEX);
  assert.equal(await page.inputValue('#w-autolock'), '15');
  const locked = async () => (await state(page))[0] === 'unlock';
  await page.clock.fastForward('14:00');
  await page.mouse.move(40, 40); // use: the time starts again
  await page.clock.fastForward('14:00');
  assert.equal(await locked(), false);
  assert.deepEqual(await toastOf(page, () => page.clock.fastForward('01:01')), ['Wallet locked after 15 minutes without use.', 'ok']);
  assert.equal(await locked(), true);

  // A hidden window takes no input: it locks after the same time, checked the moment it shows.
  await page.fill('#w-pass', PASSWORD);
  await toastOf(page, () => page.click('#w-unlock-btn'));
  await page.selectOption('#w-autolock', '5');
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_autolock')), '5');
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.clock.fastForward('05:01');
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.equal(await locked(), true);

  await page.fill('#w-pass', PASSWORD);
  await toastOf(page, () => page.click('#w-unlock-btn'));
  await page.selectOption('#w-autolock', '0');
  await page.clock.fastForward('03:00:00');
  assert.equal(await locked(), false);
});

test('unlock: known addresses are only refreshed; a record from before they were kept is scanned once, with words for the wait', async (t) => {
  const page = await openWallet(t);
  await importText(page, EMPTY_PHRASE);
  const cases = [
    { name: 'known addresses', forget: false, lookups: 5 },
    { name: 'record without them', forget: true, lookups: 480 },
    { name: 'known again after that scan', forget: false, lookups: 5 },
  ];
  for (const c of cases) {
    await page.click('#w-lock-btn');
    if (c.forget) {
      await page.evaluate(() => {
        const rec = JSON.parse(localStorage.getItem('talvo_keystore_v2'));
        delete rec.known;
        localStorage.setItem('talvo_keystore_v2', JSON.stringify(rec));
      });
    }
    const labels = [];
    const watch = page.evaluate(() => new Promise((resolve) => {
      const button = document.getElementById('w-unlock-btn');
      const seen = [];
      new MutationObserver(() => {
        seen.push(button.textContent);
        if (button.textContent === 'Unlock') resolve(seen);
      }).observe(button, { childList: true });
    }));
    const before = await balanceLookups();
    await page.fill('#w-pass', PASSWORD);
    assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn')), ['Unlocked.', 'ok'], c.name);
    labels.push(...await watch);
    await page.waitForTimeout(500); // a second scan would be under way by now
    assert.equal(await balanceLookups() - before, c.lookups, c.name);
    assert.equal(await text(page, 'd-bal'), '0', c.name);
    assert.equal(labels.includes('Checking 24 of 480 addresses…'), c.forget, `${c.name}: ${labels.join()}`);
  }
});

test('an unreachable explorer: the last balance stays, said to be of its time ("offline" when none was read), the main address stays, the unlock still opens', async (t) => {
  const page = await openWallet(t);
  await importText(page, LEGACY_PHRASE);
  await ledger.control('faults', { share500: 1 });
  await page.click('#w-refresh-btn');
  // The last figure read stays, said to be of its time.
  await page.waitForFunction(() => document.getElementById('w-bal-age').textContent !== '', null, { timeout: 30000 });
  assert.match(await text(page, 'w-bal-age'), /^as of \d\d:\d\d, explorer unreachable$/);
  assert.deepEqual([await text(page, 'w-bal'), await text(page, 'd-bal')], ['2.5', '2.5']);
  assert.match(await text(page, 'd-bal-age'), /^as of \d\d:\d\d$/);
  assert.equal(await text(page, 'w-addr'), legacyAddr(LEGACY_PHRASE));

  await page.click('#w-lock-btn');
  await page.fill('#w-pass', PASSWORD);
  assert.deepEqual(await toastOf(page, () => page.click('#w-unlock-btn')), [EXPLORER_DOWN, 'err']);
  assert.deepEqual(await state(page), ['view']);
  assert.equal(await text(page, 'w-bal'), 'offline');
  assert.equal(await page.inputValue('#w-pass'), '');

  await ledger.control('faults', { reset: true });
  await page.click('#w-refresh-btn');
  await page.waitForFunction(() => document.getElementById('w-bal').textContent === '2.5', null, { timeout: 30000 });
  assert.equal(await text(page, 'w-addr'), legacyAddr(LEGACY_PHRASE));
  assert.deepEqual([await text(page, 'w-bal-age'), await text(page, 'd-bal-age')], ['', ''], 'the next good read clears the marker');
});

test('an open wallet keeps its balance current: a payment from outside is announced within the period, with no click', async (t) => {
  const page = await openWalletPage(t, suite, { ledgerUrl: ledger.url, prepare: (p) => p.clock.install() });
  assert.deepEqual(await createWallet(page), ['Wallet created. Write down your recovery phrase now.', 'ok']);
  const addr = await text(page, 'w-addr');
  await ledger.control('fund', [{ address: addr, coins: [{ amount: 1250000000 }] }]);
  await page.clock.fastForward('00:20');
  assert.equal(await text(page, 'w-bal'), '0', 'not before the period');
  assert.deepEqual(await toastOf(page, () => page.clock.fastForward('00:11')), ['Received 12.5 TVO', 'ok']);
  assert.deepEqual([await text(page, 'w-bal'), await text(page, 'd-bal')], ['12.5', '12.5']);
  await page.waitForFunction(() => document.getElementById('w-history').textContent.includes('+12.5 TVO'));

  // The same balance again is no news: one period later, no second message.
  await page.$eval('#toast', (el) => (el.textContent = ''));
  await page.clock.fastForward('00:31');
  await page.waitForTimeout(300);
  assert.equal(await text(page, 'toast'), '');

  // "New address": the receive card shows another address, the main one stays, the record keeps it handed out.
  assert.equal(await text(page, 'w-recv-addr'), addr);
  await page.click('#w-new-addr');
  const fresh = await text(page, 'w-recv-addr');
  assert.notEqual(fresh, addr);
  assert.equal(await text(page, 'w-addr'), addr);
  assert.deepEqual((await storedRecord(page)).known, { used: ['s0:0'], issued: 2 });
  await ledger.control('fund', [{ address: fresh, coins: [{ amount: 100000000 }] }]);
  assert.deepEqual(await toastOf(page, () => page.clock.fastForward('00:31')), ['Received 1 TVO', 'ok']);

  // Both payments, on two addresses, are in the history and in its CSV file, saved as a download.
  await page.waitForFunction(() => document.querySelectorAll('#w-history .txrow').length === 2);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#w-export')]);
  assert.match(download.suggestedFilename(), /^talvo-history-\d{4}-\d\d-\d\d\.csv$/);
  const csv = readFileSync(await download.path(), 'utf8').split('\r\n');
  assert.deepEqual(csv.slice(1, -1).map((line) => line.split(',').slice(2, 5)), [['in', '', '1'], ['in', '', '12.5']]);
});
