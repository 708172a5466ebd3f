// The dashboard: run-mode line, network figures and the cards other screens keep current.
import { startSyncPoll } from './mining.js';
import { $, isDesktop } from './shell.js';

export function renderDash() {
  $('d-mode').textContent = isDesktop ? 'Desktop · full node capable' : 'Browser · wallet only';
  refreshNetwork();
  startSyncPoll();
}

/** Network figures from the explorer; filled in once the explorer client exists. */
export async function refreshNetwork() {}
