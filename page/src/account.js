// The open account. No wallet is open until the wallet screen opens one.
import { tab, toast } from './shell.js';

export let ACCT = null;

/** Guard for actions that pay to the wallet: true when one is open, else sends the user to open it. */
export function requireWallet() {
  if (ACCT) return true;
  toast('Open your wallet first, so your rewards have a home.', 'err');
  tab('wallet');
  return false;
}
