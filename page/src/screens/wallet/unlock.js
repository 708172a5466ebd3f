// The locked screen and the way back to it: unlock the chosen wallet, remove one, lock the open one.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { short } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import { openPhraseAccount, setSingleKey } from '../../state/scan.js';
import { keepFingerprint, knownAddresses, loadKeystore, removeKeystore } from '../../../wallet/wallet.js';
import { onClick, withBusyButton } from './controls.js';
import { EXPLORER_DOWN, activate, closeWallet, openAndScan } from './opening.js';
import { renderWallet } from './states.js';
import { chosenWallet, neighbourOf, stored } from './stored-wallets.js';

export function unlockWallet() {
  const button = $('w-unlock-btn');
  if (button.disabled) return; // Enter in the password field while an unlock runs
  return withBusyButton(button, 'Unlocking…', async (setLabel) => {
    let secret;
    const id = chosenWallet()?.id;
    try {
      secret = await loadKeystore($('w-pass').value, id);
    } catch {
      return toast('Wrong password.', 'err'); // the typed password stays for correction
    }
    stored.openId = id;
    $('w-pass').value = '';
    await keepFingerprint(id, secret.type, secret.type === 'hd' ? new TextEncoder().encode(secret.phrase) : secret.key);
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

export function lock() {
  closeWallet();
  $('w-pass').focus();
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
  const next = neighbourOf(wallet.id);
  try {
    await removeKeystore(wallet.id, pass);
  } catch {
    return toast('Wrong password. Nothing was removed.', 'err');
  }
  stored.chosen = next;
  renderWallet();
  toast(`"${wallet.name}" was removed from this device.`);
}

export function bindUnlock() {
  onClick('w-unlock-btn', unlockWallet);
  onClick('w-lock-btn', lock);
  onClick('w-remove', removeWallet);
  $('w-pass').addEventListener('keydown', (e) => e.key === 'Enter' && unlockWallet());
}
