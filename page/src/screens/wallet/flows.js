// The wallet screen's states and the flows that create, import, unlock, lock, back up and replace
// the device's one wallet.
import { ACCT, onAccountChange, setAccount } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { short } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import {
  KEYSTORE_KEY, addrFromPriv, checkMnemonic, clearKeyCache, hasKeystore, hex, keystoreAddr, loadKeystore,
  looksLikePhrase, makeMnemonic, pwStrength, saveKeystore, unhex, validPriv,
} from '../../../wallet/wallet.js';
import { firstHistoryPage } from './history.js';
import { drawQR } from './receive.js';
import { openPhraseAccount, refreshBalance, scanAccount, setSingleKey, standardAddr } from '../../state/scan.js';

const MIN_PASSWORD = 8;
const utf8 = (text) => new TextEncoder().encode(text);

// The password was right but the balances could not be read: the wallet is open all the same.
const EXPLORER_DOWN = 'Wallet open, but the explorer could not be reached. Press Refresh to load the balance.';

/** Open view with an account, unlock form with a stored keystore, else the setup form. */
export function renderWallet() {
  const state = ACCT ? 'view' : hasKeystore() ? 'unlock' : 'setup';
  for (const block of ['setup', 'unlock', 'view']) $(`w-${block}`).hidden = block !== state;
  if (state === 'view') {
    $('w-addr').textContent = ACCT.primaryAddr;
    drawQR(ACCT.primaryAddr);
  }
  if (state === 'unlock') $('w-unlock-addr').textContent = short(keystoreAddr(), 20);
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

/** Shows the open wallet and its balances after create, import and unlock. */
async function activate(scan) {
  renderWallet();
  await refreshBalance(scan);
  firstHistoryPage();
}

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
  await saveKeystore('hd', utf8(phrase), standardAddr(phrase), pass);
  $('w-newpass').value = '';
  $('w-newpass2').value = '';
  $('w-strength').textContent = '';
  // The phrase stays in view, above the open wallet, until the user says it is written down.
  $('w-reveal-key').textContent = phrase;
  $('w-reveal').hidden = false;
  const opened = await openAndScan(phrase);
  if (!opened) return;
  await activate(opened.scan);
  toast(opened.ok ? 'Wallet created. Write down your recovery phrase now.' : EXPLORER_DOWN, opened.ok ? 'ok' : 'err');
}

const HEX_KEY = /^[0-9a-fA-F]{64}$/;

export function importWallet() {
  const text = $('w-impkey').value.trim();
  const pass = $('w-imppass').value;
  if (pass.length < MIN_PASSWORD) return toast('Set a password of at least 8 characters.', 'err');
  return withBusyButton($('w-import-btn'), 'Importing…', async (setLabel) => {
    let opened = { ok: true };
    if (looksLikePhrase(text)) {
      if (!checkMnemonic(text)) return toast('Recovery phrase is invalid, check the words and their order.', 'err');
      await saveKeystore('hd', utf8(text), standardAddr(text), pass);
      opened = await openAndScan(text, setLabel);
      if (!opened) return;
    } else {
      const digits = text.startsWith('0x') ? text.slice(2) : text;
      if (!HEX_KEY.test(digits)) return toast('Enter a 12/24-word phrase or a 64-hex private key.', 'err');
      const key = unhex(digits.toLowerCase());
      if (!validPriv(key)) return toast('Invalid private key.', 'err');
      await saveKeystore('key', key, addrFromPriv(key), pass);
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
    try {
      secret = await loadKeystore($('w-pass').value);
    } catch {
      return toast('Wrong password.', 'err'); // the typed password stays for correction
    }
    $('w-pass').value = '';
    let opened = { ok: true };
    if (secret.type === 'hd') {
      opened = await openAndScan(secret.phrase, setLabel);
      if (!opened) return;
    } else {
      setSingleKey(secret.key);
    }
    await activate(opened.scan);
    toast(opened.ok ? 'Unlocked.' : EXPLORER_DOWN, opened.ok ? 'ok' : 'err');
  });
}

function closeWallet() {
  setAccount(null);
  clearKeyCache();
  hideReveal('w-reveal');
  hideReveal('w-reveal2');
  renderWallet();
}

export function lock() {
  closeWallet();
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
    secret = await loadKeystore(pass);
  } catch {
    return toast('Wrong password.', 'err');
  }
  $('w-reveal2-key').textContent = secret.type === 'hd' ? secret.phrase : hex(secret.key);
  $('w-reveal2').hidden = false;
  toast('Revealed. Keep it secret.');
}

export async function switchWallet() {
  const question = 'Import or create a different wallet? Make sure your current recovery phrase is backed up first, this device will replace it.';
  if (!(await ask({ title: 'Switch / import different wallet', text: question, ok: 'Continue' }))) return;
  localStorage.removeItem(KEYSTORE_KEY);
  closeWallet();
  toast('Back up done? You can now create or import another wallet.');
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
  onClick('w-refresh-btn', () => {
    refreshBalance();
    firstHistoryPage();
  });
  onClick('w-reveal-done', () => hideReveal('w-reveal'));
  onClick('w-show-import', () => ($('w-import-card').hidden = !$('w-import-card').hidden));
  $('w-pass').addEventListener('keydown', (e) => e.key === 'Enter' && unlockWallet());
  $('w-newpass').addEventListener('input', showStrength);
  // Each show-password switch names the fields it unmasks in data-for.
  for (const box of document.querySelectorAll('.pw-tog')) {
    box.addEventListener('change', () => {
      for (const id of box.dataset.for.split(' ')) $(id).type = box.checked ? 'text' : 'password';
    });
  }
  // A refresh may move the main address (funds found on the legacy scheme): keep the view current.
  onAccountChange((acct) => acct && !$('w-view').hidden && renderWallet());
}
