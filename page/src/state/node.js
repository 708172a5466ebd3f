// The local node's status: the node sync poll the dashboard and Mining follow, the readings of the
// network node screen's own poll, and the start of the local node the solo modes need.
import { isDesktop } from '../host/bridge.js';
import { nodeStatus, startNode } from '../host/commands.js';
import { makePoll } from '../lib/poll.js';

const SYNC_POLL_MS = 4000;
const syncListeners = new Set();
const networkListeners = new Set();

/** fn(node_status answer, or null when the call failed) runs after every tick of the node sync poll. */
export function onNodeStatus(fn) {
  syncListeners.add(fn);
}

/** fn(node_status answer or null) runs after every reading of the network node screen. */
export function onNetworkNodeStatus(fn) {
  networkListeners.add(fn);
}

/** node_status, or null when the call fails (read as a stopped node). */
async function readStatus() {
  try {
    return await nodeStatus();
  } catch {
    return null;
  }
}

/** The network node screen's reading: node_status or null, told to its listeners first. */
export async function readNetworkNode() {
  const status = await readStatus();
  for (const fn of networkListeners) fn(status);
  return status;
}

const syncPoll = makePoll(async () => {
  const status = await readStatus();
  for (const fn of syncListeners) fn(status);
}, SYNC_POLL_MS);

/** On the desktop, (re)starts the 4 s node sync poll; browser mode has no node, the wallet runs light. */
export function startSyncPoll() {
  if (isDesktop) syncPoll.start();
}

/** Starts the local node unless one already runs (in any mode: the host leaves it alone), then polls it. */
export async function nodeEnsure() {
  if (!isDesktop) return;
  try {
    await startNode(false);
  } catch {
    // the sync poll shows the node's real state
  }
  startSyncPoll();
}
