// The node sync poll: keeps the node cards of the dashboard and the mining screen current.
// Started by the dashboard render, opening Mining and the miner or bridge starts.
import { isDesktop } from './bridge.js';
import { $, setDot } from './dom.js';

/** Browser mode has no node: the wallet runs light. */
export function startSyncPoll() {
  if (isDesktop) return; // the node status poll arrives with the mining screen
  $('d-sync').textContent = 'Light mode';
  $('d-sync-detail').textContent = 'Wallet runs on the public network. Start mining to run a full Talvo node.';
  setDot('d-sync-dot', 'g');
}
