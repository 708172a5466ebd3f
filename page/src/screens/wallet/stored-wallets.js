// The wallets kept on this device: which one is open, which one the locked screen offers, the list to
// choose from there, and the open one's record kept up to date (its main address, what it learned of
// its addresses).
import { onAccountChange } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { short } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import {
  keystoreAddr, knownAddresses, listWallets, renameWallet, setKeystoreAddr, setKnownAddresses,
} from '../../../wallet/wallet.js';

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

/** The locked screen: each stored wallet by name and address to choose from, when there are several. */
export function showStoredWallets() {
  const wallets = listWallets();
  const list = $('w-wallets');
  list.hidden = wallets.length < 2;
  list.querySelectorAll('label').forEach((label) => label.remove());
  for (const wallet of wallets) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'w-wallet';
    radio.value = wallet.id;
    const name = document.createElement('b');
    name.textContent = wallet.name;
    const addr = document.createElement('span');
    addr.className = 'mono';
    addr.textContent = short(wallet.addr, 20);
    label.append(radio, name, addr);
    list.append(label);
  }
  showChoice(wallets);
}

/**
 * Marks the chosen wallet in the list as it stands (the list is not built again, so an arrow key
 * keeps the focus) and scrolls it into view: the list is a box of its own beside the password field.
 */
function showChoice(wallets = listWallets()) {
  const pick = chosenWallet(wallets);
  if (!pick) return;
  for (const radio of $('w-wallets').querySelectorAll('input')) {
    radio.checked = radio.value === pick.id;
    if (radio.checked && !$('w-wallets').hidden) radio.parentElement.scrollIntoView({ block: 'nearest' });
  }
  // Without a list to choose from, the lines above the password name the wallet.
  $('w-unlock-name').textContent = pick.name;
  $('w-unlock-addr').textContent = short(pick.addr, 20);
  $('w-unlock-name').hidden = $('w-unlock-addr').hidden = !$('w-wallets').hidden;
}

/** The wallet the choice moves to when `id` goes: its neighbour in the list (the next, else the one before). */
export function neighbourOf(id) {
  const ids = listWallets().map((wallet) => wallet.id);
  const at = ids.indexOf(id);
  return ids[at + 1] ?? ids[at - 1] ?? null;
}

/** Names the open wallet anew, as the locked screen will list it. */
async function renameOpenWallet() {
  const id = stored.openId;
  const old = listWallets().find((wallet) => wallet.id === id)?.name;
  if (!old) return;
  const name = await ask({ title: 'Rename this wallet', text: `A new name for "${old}":`, input: 'text', ok: 'Rename' });
  if (!name?.trim() || stored.openId !== id) return;
  toast(`This wallet is now called "${renameWallet(id, name)}".`);
}

export function bindStoredWallets() {
  $('w-rename-btn').addEventListener('click', renameOpenWallet);
  $('w-wallets').addEventListener('change', (e) => {
    stored.chosen = e.target.value;
    showChoice();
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
