// The setup form: a new wallet created (its phrase shown until its backup is checked) or one imported
// from a phrase or a private key, and the way there from an open or locked wallet.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { openPhraseAccount, setSingleKey, standardAddr } from '../../state/scan.js';
import {
  addrFromPriv, checkMnemonic, deriveRangeLegacy, looksLikePhrase, makeMnemonic, pwStrength, unhex, validPriv,
} from '../../../wallet/wallet.js';
import { showWords } from './backup.js';
import { onClick, withBusyButton } from './controls.js';
import { EXPLORER_DOWN, activate, closeWallet, openAndScan, saveWallet } from './opening.js';
import { renderWallet } from './states.js';
import { stored, storedAs } from './stored-wallets.js';

const MIN_PASSWORD = 8;
const HEX_KEY = /^[0-9a-fA-F]{64}$/;
const utf8 = (text) => new TextEncoder().encode(text);

// A wallet made here has used no address yet and has handed out its first one: nothing to discover.
const FRESH = { used: [], issued: 1 };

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

/** To the setup form for another wallet; the open one is locked and stays stored, like every other. */
export function switchWallet() {
  stored.replacing = true;
  closeWallet();
  $('w-newpass').focus();
  toast('Your wallets stay on this device. Create or import another one.');
}

/** From the setup form back to the stored wallet, which a switch did not remove. */
export function switchBack() {
  stored.replacing = false;
  renderWallet();
  $('w-pass').focus();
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

export function bindSetup() {
  onClick('w-create-btn', createWallet);
  onClick('w-import-btn', importWallet);
  onClick('w-switch-btn', switchWallet);
  onClick('w-unlock-switch', switchWallet);
  onClick('w-switch-back', switchBack);
  onClick('w-show-import', () => ($('w-import-card').hidden = !$('w-import-card').hidden));
  $('w-newpass2').addEventListener('keydown', (e) => e.key === 'Enter' && createWallet());
  $('w-newpass').addEventListener('input', showStrength);
  // Each show-password switch names the fields it unmasks in data-for.
  for (const box of document.querySelectorAll('.pw-tog')) {
    box.addEventListener('change', () => {
      for (const id of box.dataset.for.split(' ')) $(id).type = box.checked ? 'text' : 'password';
    });
  }
}
