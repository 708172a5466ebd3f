// The setup form: a new wallet created (its phrase shown until its backup is checked) or one imported
// from a phrase or a private key, and the way there from an open or locked wallet.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { openPhraseAccount, setSingleKey, standardAddr } from '../../state/scan.js';
import {
  MAX_WALLET_NAME, addrFromPriv, checkMnemonic, findWallet, looksLikePhrase, makeMnemonic, pwStrength, unhex,
  unknownWord, validPriv,
} from '../../../wallet/wallet.js';
import { showWords } from './backup.js';
import { onClick, withBusyButton } from './controls.js';
import { EXPLORER_DOWN, activate, closeWallet, openAndScan, saveWallet } from './opening.js';
import { renderWallet } from './states.js';
import { stored } from './stored-wallets.js';

const MIN_PASSWORD = 8;
const HEX_KEY = /^[0-9a-fA-F]{64}$/;
const utf8 = (text) => new TextEncoder().encode(text);

// A wallet made here has used no address yet and has handed out its first one: nothing to discover.
const FRESH = { used: [], issued: 1 };

/** The new password of a form, asked twice; null after saying what is wrong. */
function newPassword(field, repeat) {
  const pass = $(field).value;
  if (pass.length < MIN_PASSWORD) return refuse('Password must be at least 8 characters.');
  if (pass !== $(repeat).value) return refuse('Passwords do not match.');
  return pass;
}

/** Says why a form was refused; gives null, for the reader that found the fault. */
const refuse = (text) => {
  toast(text, 'err');
  return null;
};

const clearFields = (...ids) => ids.forEach((id) => ($(id).value = ''));

export async function createWallet() {
  const pass = newPassword('w-newpass', 'w-newpass2');
  if (!pass) return;
  const phrase = makeMnemonic();
  await saveWallet('hd', utf8(phrase), standardAddr(phrase), pass, { backupPending: true, known: FRESH, name: $('w-newname').value });
  clearFields('w-newpass', 'w-newpass2', 'w-newname');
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

/** The wallet the import field holds: { type, secret, phrase | key }, or null after saying what is wrong. */
function readImport(text) {
  if (looksLikePhrase(text)) {
    const unknown = unknownWord(text);
    if (unknown) return refuse(`Word ${unknown.position} ("${unknown.word}") is not in the recovery phrase word list.`);
    if (!checkMnemonic(text)) return refuse('Recovery phrase is invalid, check the words and their order.');
    return { type: 'hd', secret: utf8(text), phrase: text };
  }
  const digits = text.startsWith('0x') ? text.slice(2) : text;
  if (!HEX_KEY.test(digits)) return refuse('Enter a 12/24-word phrase or a 64-hex private key.');
  const key = unhex(digits.toLowerCase());
  if (!validPriv(key)) return refuse('Invalid private key.');
  return { type: 'key', secret: key, key };
}

/** A wallet already kept here is never written again: its locked screen asks for its own password. */
function offerStored(wallet) {
  clearFields('w-impkey', 'w-imppass', 'w-imppass2', 'w-impname');
  stored.chosen = wallet.id;
  stored.replacing = false;
  renderWallet();
  $('w-pass').focus();
  toast(`This wallet is already on this device as "${wallet.name}". Enter its password to open it.`);
}

export function importWallet() {
  const pass = newPassword('w-imppass', 'w-imppass2');
  if (!pass) return;
  const wallet = readImport($('w-impkey').value.trim());
  if (!wallet) return;
  return withBusyButton($('w-import-btn'), 'Importing…', async (setLabel) => {
    const same = await findWallet(wallet.type, wallet.secret);
    if (same) return offerStored(same);
    let opened = { ok: true };
    const name = $('w-impname').value;
    if (wallet.type === 'hd') {
      await saveWallet('hd', wallet.secret, standardAddr(wallet.phrase), pass, { name });
      opened = await openAndScan(wallet.phrase, setLabel);
      if (!opened) return;
    } else {
      await saveWallet('key', wallet.key, addrFromPriv(wallet.key), pass, { name });
      setSingleKey(wallet.key);
    }
    clearFields('w-impkey', 'w-imppass', 'w-imppass2', 'w-impname');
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
  for (const id of ['w-newname', 'w-impname']) $(id).maxLength = MAX_WALLET_NAME;
  $('w-newpass2').addEventListener('keydown', (e) => e.key === 'Enter' && createWallet());
  $('w-newpass').addEventListener('input', showStrength);
  // Each show-password switch names the fields it unmasks in data-for.
  for (const box of document.querySelectorAll('.pw-tog')) {
    box.addEventListener('change', () => {
      for (const id of box.dataset.for.split(' ')) $(id).type = box.checked ? 'text' : 'password';
    });
  }
}
