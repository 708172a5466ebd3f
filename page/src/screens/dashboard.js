// The dashboard: run-mode line, wallet card, network figures and the cards other screens keep current.
import { ACCT } from '../account.js';
import { isDesktop } from '../bridge.js';
import { $ } from '../dom.js';
import { short } from '../format.js';
import { startSyncPoll } from '../node-sync.js';
import { hasKeystore } from '../../wallet/wallet.js';
import { refreshBalance } from './wallet/scan.js';

export function bind() {}

/** Fills the wallet card and the mode line and starts the balance and network refreshes and the sync poll. */
export function renderDash() {
  $('d-mode').textContent = isDesktop ? 'Desktop · full node capable' : 'Browser · wallet only';
  $('d-addr').textContent = ACCT ? short(ACCT.primaryAddr, 24) : hasKeystore() ? 'Locked' : 'No wallet';
  if (ACCT) refreshBalance();
  else $('d-bal').textContent = '-';
  refreshNetwork();
  startSyncPoll();
}

export function show() {
  renderDash();
}

/** Network figures from the explorer; filled in with the dashboard's network refresh. */
export async function refreshNetwork() {}
