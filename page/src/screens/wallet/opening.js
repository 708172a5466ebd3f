// Opening and closing the wallet's account, shared by the setup and unlock flows: the stored record
// written, the account opened (and scanned when its addresses are not known yet), its balances read.
import { ACCT, setAccount } from '../../state/account.js';
import { $ } from '../../lib/dom.js';
import { cancelAccountQuestions } from '../../lib/modal.js';
import { openPhraseAccount, refreshBalance, scanAccount } from '../../state/scan.js';
import { clearKeyCache, saveKeystore } from '../../../wallet/wallet.js';
import { hideReveal } from './backup.js';
import { firstHistoryPage } from './history.js';
import { renderWallet } from './states.js';
import { stored } from './stored-wallets.js';

/** The password was right but the balances could not be read: the wallet is open all the same. */
export const EXPLORER_DOWN = 'Wallet open, but the explorer could not be reached. Press Refresh to load the balance.';

/** Stores the new wallet and makes it the open one's record; this ends a replacement. */
export async function saveWallet(type, secret, addr, pass, options) {
  stored.openId = await saveKeystore(type, secret, addr, pass, options);
  stored.replacing = false;
}

/** Shows the open wallet and its balances after create, import and unlock; gives whether they were read. */
export async function activate(scan) {
  renderWallet();
  $('w-title').focus();
  const read = await refreshBalance(scan);
  firstHistoryPage();
  return read;
}

/**
 * Opens a phrase account and scans it; gives whether the scan read every balance (a failure is
 * told by the caller) and the scan itself, or null when the account was closed or replaced meanwhile.
 */
export async function openAndScan(phrase, onStatus) {
  const acct = openPhraseAccount(phrase);
  const scan = scanAccount(onStatus);
  const ok = await scan.then(() => true, () => false);
  return ACCT === acct ? { ok, scan } : null;
}

/**
 * Closes the open wallet: its account, keys, any phrase on screen, every question about it (a send's
 * review among them) go, and the cards drop what they show of it; it stays stored.
 */
export function closeWallet() {
  stored.chosen = stored.openId ?? stored.chosen;
  stored.openId = null;
  cancelAccountQuestions();
  setAccount(null);
  clearKeyCache();
  hideReveal('w-reveal');
  hideReveal('w-reveal2');
  renderWallet();
}
