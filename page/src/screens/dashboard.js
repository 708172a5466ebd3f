// The dashboard: run-mode line, network figures and the cards other screens keep current.
import { isDesktop } from '../bridge.js';
import { $ } from '../dom.js';
import { startSyncPoll } from '../node-sync.js';

export function bind() {}

export function show() {
  $('d-mode').textContent = isDesktop ? 'Desktop · full node capable' : 'Browser · wallet only';
  refreshNetwork();
  startSyncPoll();
}

/** Network figures from the explorer; filled in with the dashboard's network refresh. */
export async function refreshNetwork() {}
