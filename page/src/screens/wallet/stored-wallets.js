// The wallets kept on this device: which one is open, which one the locked screen offers, the list to
// choose from there, and the open one's record kept up to date (its main address, what it learned of
// its addresses).
import { onAccountChange } from '../../state/account.js';
import { $ } from '../../lib/dom.js';
import { short } from '../../lib/format.js';
import { keystoreAddr, knownAddresses, listWallets, setKeystoreAddr, setKnownAddresses } from '../../../wallet/wallet.js';

/**
 * openId: the stored wallet that is open, or null; chosen: the one chosen on the locked screen;
 * replacing: the user asked for another wallet, so the setup form shows while the stored ones stay,
 * and a new or imported wallet is kept beside them.
 */
export const stored = { openId: null, chosen: null, replacing: false };

/** The wallet the locked screen offers to unlock: the one chosen, else the last one open, else the first. */
export function chosenWallet(wallets = listWallets()) {
  return wallets.find((wallet) => wallet.id === stored.chosen) ?? wallets[0] ?? null;
}

/** Whether the open wallet's new phrase still waits for its written copy to be checked. */
export const backupPending = () =>
  Boolean(stored.openId && listWallets().find((wallet) => wallet.id === stored.openId)?.backupPending);

/**
 * A wallet imported again (its stored address is one of `addrs`, the main addresses it can have) is
 * written over its own record, under the new password and with its name: the same secret, nothing
 * lost. Any other import is a new wallet.
 */
export function storedAs(addrs) {
  const same = listWallets().find((wallet) => addrs.includes(wallet.addr));
  return same ? { id: same.id, name: same.name } : {};
}

/** The locked screen: each stored wallet by name and address to choose from, when there are several. */
export function showStoredWallets() {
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

export function bindStoredWallets() {
  $('w-wallets').addEventListener('change', (e) => {
    stored.chosen = e.target.value;
    showStoredWallets();
  });
  onAccountChange((acct) => {
    if (!acct) return;
    const id = stored.openId;
    // A scan may move the main address (funds found on the legacy scheme): the view and the
    // locked screen name the wallet by it. The open account is always the stored wallet.
    if (id && acct.primaryAddr !== keystoreAddr(id)) setKeystoreAddr(id, acct.primaryAddr);
    // What this session learned of the wallet's addresses is kept for the next unlock.
    if (id && acct.discovered) {
      const known = knownAddresses(id);
      if (!known || known.issued !== acct.issued || known.used.length !== acct.used.size) setKnownAddresses(id, acct);
    }
  });
}
