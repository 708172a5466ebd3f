// The node sync poll: keeps the node cards of the dashboard and the mining screen current, and
// starts the local node the solo modes need. Started by the dashboard render, opening Mining and
// the miner or bridge starts.
import { invoke, isDesktop } from './bridge.js';
import { $, setDot } from './dom.js';
import { makePoll } from './poll.js';
import { showSyncProgress } from './sync-progress.js';

const SYNC_POLL_MS = 4000;
const listeners = new Set();

/** fn(node_status answer, or null when the call failed) runs after every tick has written the cards. */
export function onNodeStatus(fn) {
  listeners.add(fn);
}

/** Writes a node_status answer (null: no answer, shown as not running) into both node cards. */
export function applySync(status) {
  let label = 'Not running';
  let dot = 'r';
  if (status?.running === true && status.synced === true) {
    label = 'Synced';
    dot = 'g';
  } else if (status?.running === true) {
    label = status.detail ? `Syncing · ${status.detail}` : 'Syncing…';
    dot = 'a';
  }
  for (const id of ['d-sync', 'm-sync']) {
    const el = $(id);
    if (el) el.textContent = label;
  }
  setDot('d-sync-dot', dot);
  setDot('m-sync-dot', dot);
  showSyncProgress('d-sync-bar', status);
  showSyncProgress('m-sync-bar', status);
  for (const fn of listeners) fn(status);
}

const syncPoll = makePoll(async () => {
  let status = null;
  try {
    status = await invoke('node_status', {});
  } catch {
    // shown as not running
  }
  applySync(status);
}, SYNC_POLL_MS);

/** Browser mode has no node: the wallet runs light. On the desktop, (re)starts the 4 s poll. */
export function startSyncPoll() {
  if (!isDesktop) {
    $('d-sync').textContent = 'Light mode';
    $('d-sync-detail').textContent = 'Wallet runs on the public network. Start mining to run a full Talvo node.';
    setDot('d-sync-dot', 'g');
    return;
  }
  syncPoll.start();
}

/** Starts the local node unless one already runs (in any mode: the host leaves it alone), then polls it. */
export async function nodeEnsure() {
  if (!isDesktop) return;
  try {
    await invoke('start_node', { archival: false });
  } catch {
    // the sync poll shows the node's real state
  }
  startSyncPoll();
}
