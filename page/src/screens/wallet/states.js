// The wallet screen's three states: the setup form, the locked screen and the open wallet.
import { ACCT, onAccountChange } from '../../state/account.js';
import { $ } from '../../lib/dom.js';
import { hasKeystore } from '../../../wallet/wallet.js';
import { showReceive } from './receive.js';
import { backupPending, showStoredWallets, stored } from './stored-wallets.js';

/** Every "Show password" unticked and its fields masked: each form starts hidden, whatever an earlier one showed. */
function hidePasswords() {
  for (const box of document.querySelectorAll('#tab-wallet .pw-tog')) {
    box.checked = false;
    for (const id of box.dataset.for.split(' ')) $(id).type = 'password';
  }
}

/** Open view with an account, unlock form with a stored keystore, else the setup form. */
export function renderWallet() {
  const state = ACCT ? 'view' : hasKeystore() && !stored.replacing ? 'unlock' : 'setup';
  hidePasswords();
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

/** The open view follows the account: a scan may move its main address. */
export function bindStates() {
  onAccountChange((acct) => {
    if (acct && !$('w-view').hidden) renderWallet();
  });
}
