// The open account: read through ACCT (a live binding, read-only outside this module), written only
// through setAccount and updateAccount, which tell every listener.
import { toast } from '../lib/dom.js';
import { signal } from '../lib/signal.js';
import { tab } from '../router.js';

/** null while no wallet is open. */
export let ACCT = null;

const accountChange = signal();
const changed = () => accountChange.emit(ACCT);

/** Opens (account) or closes (null) the wallet and tells every listener. */
export function setAccount(account) {
  ACCT = account;
  changed();
}

/**
 * Writes `changes` (entries, balances, total, main address) into `account` if it is still the open
 * one and tells every listener; gives whether it was.
 */
export function updateAccount(account, changes) {
  if (ACCT !== account || !account) return false;
  Object.assign(account, changes);
  changed();
  return true;
}

/** fn(account or null) runs after every change of the open account; gives its off. */
export const onAccountChange = accountChange.on;

// Devnet builds (test equipment, like the stand-in tools) let the window tests open an account
// without the wallet screen; release bundles do not contain this line.
if (typeof DEVNET !== 'undefined' && DEVNET) globalThis.__talvoDevnet = { setAccount };

/** Guard for actions that pay to the wallet: true when one is open, else sends the user to open it. */
export function requireWallet() {
  if (ACCT) return true;
  toast('Open your wallet first, so your rewards have a home.', 'err');
  tab('wallet');
  return false;
}
