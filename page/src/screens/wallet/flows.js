// The wallet screen's states and the flows that create, import, unlock, lock, back up, add and
// remove the wallets kept on this device.
import { ACCT, onAccountChange, setAccount } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { short } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import {
  addrFromPriv, checkMnemonic, clearKeyCache, hasKeystore, hex, keystoreAddr, knownAddresses, listWallets, loadKeystore, setKnownAddresses,
  deriveRangeLegacy, looksLikePhrase, makeMnemonic, pwStrength, removeKeystore, saveKeystore, setBackupDone, setKeystoreAddr,
  unhex, validPriv,
} from '../../../wallet/wallet.js';
import { firstHistoryPage } from './history.js';
import { showReceive } from './receive.js';
import { openPhraseAccount, refreshBalance, scanAccount, setSingleKey, standardAddr } from '../../state/scan.js';

const MIN_PASSWORD = 8;
const utf8 = (text) => new TextEncoder().encode(text);

// The password was right but the balances could not be read: the wallet is open all the same.
const EXPLORER_DOWN = 'Wallet open, but the explorer could not be reached. Press Refresh to load the balance.';

// The user asked for another wallet: the setup form shows while the stored ones stay, and a new
// or imported wallet is kept beside them.
let replacing = false;
// The stored wallet that is open, or null; the one chosen on the locked screen.
let openId = null;
let chosen = null;

/** The wallet the locked screen offers to unlock: the one chosen, else the last one open, else the first. */
function chosenWallet(wallets = listWallets()) {
  return wallets.find((wallet) => wallet.id === chosen) ?? wallets[0] ?? null;
}
const chosenId = () => chosenWallet()?.id;

const backupPending = () => Boolean(openId && listWallets().find((wallet) => wallet.id === openId)?.backupPending);

/** Open view with an account, unlock form with a stored keystore, else the setup form. */
export function renderWallet() {
  const state = ACCT ? 'view' : hasKeystore() && !replacing ? 'unlock' : 'setup';
  for (const block of ['setup', 'unlock', 'view']) $(`w-${block}`).hidden = block !== state;
  $('w-replace-note').hidden = !(state === 'setup' && hasKeystore());
  if (state === 'view') {
    $('w-addr').textContent = ACCT.primaryAddr;
    $('w-rescan-btn').hidden = ACCT.type !== 'hd';
    showReceive(ACCT);
    // Said until the written phrase is checked (the wallet works meanwhile), unless the new phrase
    // is on screen with its own check.
    $('w-backup-note').hidden = !backupPending() || !$('w-reveal').hidden;
  }
  if (state === 'unlock') showStoredWallets();
}

/** The locked screen: each stored wallet by name and address to choose from, when there are several. */
function showStoredWallets() {
  const wallets = listWallets();
  const pick = chosenWallet(wallets);
  const list = $('w-wallets');
  list.hidden = wallets.length < 2;
  list.querySelectorAll('label').forEach((label) => label.remove());
  for (const wallet of wallets) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'w-wallet';
    radio.value = wallet.id;
    radio.checked = wallet === pick;
    const name = document.createElement('b');
    name.textContent = wallet.name;
    const addr = document.createElement('span');
    addr.className = 'mono';
    addr.textContent = short(wallet.addr, 20);
    label.append(radio, name, addr);
    list.append(label);
  }
  // With a list to choose from, the list names the chosen wallet.
  $('w-unlock-name').textContent = pick.name;
  $('w-unlock-addr').textContent = short(pick.addr, 20);
  $('w-unlock-name').hidden = $('w-unlock-addr').hidden = !list.hidden;
}

// A hidden phrase box is emptied too, so no phrase stays in the page once it is out of view.
function hideReveal(block) {
  $(block).hidden = true;
  $(`${block}-key`).textContent = '';
}

/** Runs `job` with `button` disabled and relabelled; the button comes back whatever happens. */
async function withBusyButton(button, busyText, job) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = busyText;
  try {
    return await job((text) => (button.textContent = text));
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}

/** Stores the new wallet and makes it the open one's record; this ends a replacement. */
async function saveWallet(type, secret, addr, pass, options) {
  openId = await saveKeystore(type, secret, addr, pass, options);
  replacing = false;
}

/** Shows the open wallet and its balances after create, import and unlock; gives whether they were read. */
async function activate(scan) {
  renderWallet();
  $('w-title').focus();
  const read = await refreshBalance(scan);
  firstHistoryPage();
  return read;
}

// A wallet made here has used no address yet and has handed out its first one: nothing to discover.
const FRESH = { used: [], issued: 1 };

// Opens a phrase account and scans it; gives whether the scan read every balance (a failure is
// told by the caller) and the scan itself, or null when the account was closed or replaced meanwhile.
async function openAndScan(phrase, onStatus) {
  const acct = openPhraseAccount(phrase);
  const scan = scanAccount(onStatus);
  const ok = await scan.then(() => true, () => false);
  return ACCT === acct ? { ok, scan } : null;
}

export async function createWallet() {
  const pass = $('w-newpass').value;
  if (pass.length < MIN_PASSWORD) return toast('Password must be at least 8 characters.', 'err');
  if (pass !== $('w-newpass2').value) return toast('Passwords do not match.', 'err');
  const phrase = makeMnemonic();
  await saveWallet('hd', utf8(phrase), standardAddr(phrase), pass, { backupPending: true, known: FRESH });
  $('w-newpass').value = '';
  $('w-newpass2').value = '';
  $('w-strength').textContent = '';
  // The phrase stays in view, above the open wallet, until the user shows it is written down; the
  // create form goes at once, so nothing invites a second wallet over the phrase.
  showWords($('w-reveal-key'), phrase);
  $('w-reveal').hidden = false;
  $('w-setup').hidden = true;
  const acct = openPhraseAccount(phrase, FRESH);
  const read = await activate();
  if (ACCT === acct) toast(read ? 'Wallet created. Write down your recovery phrase now.' : EXPLORER_DOWN, read ? 'ok' : 'err');
}

const HEX_KEY = /^[0-9a-fA-F]{64}$/;

/**
 * A wallet imported again (its stored address is one of `addrs`, the main addresses it can have) is
 * written over its own record, under the new password and with its name: the same secret, nothing
 * lost. Any other import is a new wallet.
 */
function storedAs(addrs) {
  const same = listWallets().find((wallet) => addrs.includes(wallet.addr));
  return same ? { id: same.id, name: same.name } : {};
}

export function importWallet() {
  const text = $('w-impkey').value.trim();
  const pass = $('w-imppass').value;
  if (pass.length < MIN_PASSWORD) return toast('Set a password of at least 8 characters.', 'err');
  return withBusyButton($('w-import-btn'), 'Importing…', async (setLabel) => {
    let opened = { ok: true };
    if (looksLikePhrase(text)) {
      if (!checkMnemonic(text)) return toast('Recovery phrase is invalid, check the words and their order.', 'err');
      await saveWallet('hd', utf8(text), standardAddr(text), pass, storedAs([standardAddr(text), deriveRangeLegacy(text, 0, 0, 1)[0].addr]));
      opened = await openAndScan(text, setLabel);
      if (!opened) return;
    } else {
      const digits = text.startsWith('0x') ? text.slice(2) : text;
      if (!HEX_KEY.test(digits)) return toast('Enter a 12/24-word phrase or a 64-hex private key.', 'err');
      const key = unhex(digits.toLowerCase());
      if (!validPriv(key)) return toast('Invalid private key.', 'err');
      await saveWallet('key', key, addrFromPriv(key), pass, storedAs([addrFromPriv(key)]));
      setSingleKey(key);
    }
    $('w-impkey').value = '';
    $('w-imppass').value = '';
    await activate(opened.scan);
    if (!opened.ok) toast(EXPLORER_DOWN, 'err');
    else if (ACCT?.type === 'hd' && ACCT.funded.length > 0) toast(`Imported. Found funds on ${ACCT.funded.length} address(es).`);
    else toast('Wallet imported.');
  });
}

export function unlockWallet() {
  const button = $('w-unlock-btn');
  if (button.disabled) return; // Enter in the password field while an unlock runs
  return withBusyButton(button, 'Unlocking…', async (setLabel) => {
    let secret;
    const id = chosenId();
    try {
      secret = await loadKeystore($('w-pass').value, id);
    } catch {
      return toast('Wrong password.', 'err'); // the typed password stays for correction
    }
    openId = id;
    $('w-pass').value = '';
    const known = secret.type === 'hd' && knownAddresses(id);
    let opened = { ok: true };
    // Addresses known from the last session open at once and are only refreshed; a wallet whose
    // addresses were never discovered is scanned first.
    if (known) openPhraseAccount(secret.phrase, known);
    else if (secret.type === 'hd') {
      opened = await openAndScan(secret.phrase, setLabel);
      if (!opened) return;
    } else {
      setSingleKey(secret.key);
    }
    const acct = ACCT;
    const read = await activate(opened.scan);
    if (ACCT === acct) toast(read ? 'Unlocked.' : EXPLORER_DOWN, read ? 'ok' : 'err');
  });
}

/** "Rescan addresses": discovery again, the whole gap-limit scan, for funds sent to addresses further out. */
export function rescan() {
  const button = $('w-rescan-btn');
  if (button.disabled || ACCT?.type !== 'hd') return;
  return withBusyButton(button, 'Checking addresses…', async (setLabel) => {
    const scan = scanAccount(setLabel);
    if (await refreshBalance(scan)) toast(`Rescan done: ${ACCT.funded.length} address(es) hold funds.`);
    else if (ACCT) toast('Rescan stopped: the explorer could not be reached. Try again later.', 'err');
  });
}

const WORDS_ASKED = 3;

/** A phrase as numbered words in `box`, as typed but one space apart; its text is the phrase, word by word. */
function showWords(box, phrase) {
  box.replaceChildren();
  phrase.trim().split(/\s+/).forEach((word, i) => {
    if (i) box.append(' ');
    const span = document.createElement('span');
    span.className = 'word';
    span.textContent = word;
    box.append(span);
  });
}

/** WORDS_ASKED different word numbers (1-based), at random, in rising order. */
function wordNumbers(count) {
  const picked = new Set();
  while (picked.size < WORDS_ASKED) picked.add(1 + (crypto.getRandomValues(new Uint32Array(1))[0] % count));
  return [...picked].sort((a, b) => a - b);
}

/**
 * "I have written it down" under a shown phrase (block w-reveal or w-reveal2): hides the phrase, and
 * marks the wallet's backup done, only once three of its words, asked by number, are typed right.
 */
export async function checkPhrase(block) {
  const box = $(`${block}-key`);
  const words = [...box.querySelectorAll('.word')].map((span) => span.textContent);
  const asked = wordNumbers(words.length);
  const numbers = `${asked.slice(0, -1).join(', ')} and ${asked.at(-1)}`;
  // The words on screen are hidden while the question is open: the answer must come from the copy.
  box.classList.add('veiled');
  const answer = await ask({
    title: 'Check your written phrase',
    text: `From what you wrote down, type words ${numbers} of your recovery phrase, in that order, separated by spaces.`,
    input: 'text',
    ok: 'Check',
  }).finally(() => box.classList.remove('veiled'));
  if (answer === null) return;
  const typed = answer.trim().toLowerCase().split(/\s+/);
  if (typed.length !== asked.length || asked.some((n, i) => typed[i] !== words[n - 1].toLowerCase())) {
    return toast(`Those are not words ${numbers} of your phrase. Compare your copy with the words on screen and try again.`, 'err');
  }
  if (openId) setBackupDone(openId);
  hideReveal('w-reveal');
  hideReveal('w-reveal2');
  $('w-backup-note').hidden = true;
  toast('Recovery phrase checked. Keep your written copy safe and private.');
}

function closeWallet() {
  chosen = openId ?? chosen;
  openId = null;
  setAccount(null);
  clearKeyCache();
  hideReveal('w-reveal');
  hideReveal('w-reveal2');
  renderWallet();
}

export function lock() {
  closeWallet();
  $('w-pass').focus();
}

/** From the setup form back to the stored wallet, which a switch did not remove. */
export function switchBack() {
  replacing = false;
  renderWallet();
  $('w-pass').focus();
}

export async function backupWallet() {
  const pass = await ask({
    title: 'Reveal recovery phrase',
    text: 'Enter your password to reveal your recovery phrase / key:',
    input: 'password',
    ok: 'Reveal',
  });
  if (!pass) return;
  let secret;
  try {
    secret = await loadKeystore(pass, openId);
  } catch {
    return toast('Wrong password.', 'err');
  }
  const box = $('w-reveal2-key');
  if (secret.type === 'hd') showWords(box, secret.phrase);
  else box.textContent = hex(secret.key);
  $('w-reveal2-check').hidden = !(secret.type === 'hd' && backupPending());
  $('w-reveal2').hidden = false;
  toast('Revealed. Keep it secret.');
}

/** To the setup form for another wallet; the open one is locked and stays stored, like every other. */
export function switchWallet() {
  replacing = true;
  closeWallet();
  $('w-newpass').focus();
  toast('Your wallets stay on this device. Create or import another one.');
}

/** Removes the wallet chosen on the locked screen, with its own password, after saying what is lost. */
export async function removeWallet() {
  const wallet = chosenWallet();
  if (!wallet) return;
  const pass = await ask({
    title: 'Remove this wallet',
    text: `Remove "${wallet.name}" (${short(wallet.addr, 20)}) from this device? Only its recovery phrase (or private key) can bring it back: without a written copy, its funds are lost for good. Enter its password to remove it.`,
    input: 'password',
    ok: 'Remove',
  });
  if (!pass) return;
  try {
    await removeKeystore(wallet.id, pass);
  } catch {
    return toast('Wrong password. Nothing was removed.', 'err');
  }
  renderWallet();
  toast(`"${wallet.name}" was removed from this device.`);
}

function showStrength() {
  const pass = $('w-newpass').value;
  const el = $('w-strength');
  if (!pass) {
    el.textContent = '';
    return;
  }
  const { label, color } = pwStrength(pass);
  el.textContent = label;
  el.style.color = `var(${color})`;
}

export function bindFlows() {
  const onClick = (id, fn) =>
    $(id).addEventListener('click', (e) => {
      e.preventDefault(); // the links must not touch the address fragment
      fn();
    });
  onClick('w-create-btn', createWallet);
  onClick('w-import-btn', importWallet);
  onClick('w-unlock-btn', unlockWallet);
  onClick('w-lock-btn', lock);
  onClick('w-backup-btn', backupWallet);
  onClick('w-switch-btn', switchWallet);
  onClick('w-unlock-switch', switchWallet);
  onClick('w-remove', removeWallet);
  $('w-wallets').addEventListener('change', (e) => {
    chosen = e.target.value;
    showStoredWallets();
  });
  onClick('w-refresh-btn', () => {
    refreshBalance();
    firstHistoryPage();
  });
  onClick('w-rescan-btn', rescan);
  onClick('w-switch-back', switchBack);
  onClick('w-reveal-done', () => checkPhrase('w-reveal'));
  onClick('w-reveal2-check', () => checkPhrase('w-reveal2'));
  onClick('w-reveal2-hide', () => hideReveal('w-reveal2'));
  onClick('w-backup-now', backupWallet);
  onClick('w-show-import', () => ($('w-import-card').hidden = !$('w-import-card').hidden));
  $('w-pass').addEventListener('keydown', (e) => e.key === 'Enter' && unlockWallet());
  $('w-newpass2').addEventListener('keydown', (e) => e.key === 'Enter' && createWallet());
  $('w-newpass').addEventListener('input', showStrength);
  // Each show-password switch names the fields it unmasks in data-for.
  for (const box of document.querySelectorAll('.pw-tog')) {
    box.addEventListener('change', () => {
      for (const id of box.dataset.for.split(' ')) $(id).type = box.checked ? 'text' : 'password';
    });
  }
  onAccountChange((acct) => {
    if (!acct) return;
    // A scan may move the main address (funds found on the legacy scheme): the view and the
    // locked screen name the wallet by it. The open account is always the stored wallet.
    if (openId && acct.primaryAddr !== keystoreAddr(openId)) setKeystoreAddr(openId, acct.primaryAddr);
    // What this session learned of the wallet's addresses is kept for the next unlock.
    if (openId && acct.discovered) {
      const stored = knownAddresses(openId);
      if (!stored || stored.issued !== acct.issued || stored.used.length !== acct.used.size) setKnownAddresses(openId, acct);
    }
    if (!$('w-view').hidden) renderWallet();
  });
}
