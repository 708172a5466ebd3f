// The open account. Written only by the wallet flows; read by the wallet, mining and Earn screens.
import { toast } from './dom.js';
import { tab } from './router.js';

/** null while no wallet is open. */
export let ACCT = null;

const listeners = new Set();

/** Opens (account) or closes (null) the wallet and tells every listener. */
export function setAccount(account) {
  ACCT = account;
  for (const fn of listeners) fn(ACCT);
}

/** fn(account or null) runs after every change of the open account. */
export function onAccountChange(fn) {
  listeners.add(fn);
}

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
