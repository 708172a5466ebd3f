// The local node's status: the node sync poll the dashboard and Mining follow, and the readings of the
// network node screen's own poll.
import { isDesktop } from '../host/bridge.js';
import { nodeStatus } from '../host/commands.js';
import { makePoll } from '../lib/poll.js';

const SYNC_POLL_MS = 4000;
const syncListeners = new Set();
const networkListeners = new Set();

/** fn(node_status answer or null when the call failed, when it was asked for in ms) runs after every
 *  tick of the node sync poll. */
export function onNodeStatus(fn) {
  syncListeners.add(fn);
}

/** fn(node_status answer or null, when it was asked for) runs after every reading of the network node screen. */
export function onNetworkNodeStatus(fn) {
  networkListeners.add(fn);
}

// What a change of is news: the uptime and the log lines move on every tick and are not.
let lastState = '';
const stateOf = (status) => JSON.stringify(status && { ...status, uptimeSecs: undefined, lines: undefined });
let syncStarted = false;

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
  const askedAt = Date.now();
  const status = await readStatus();
  for (const fn of networkListeners) fn(status, askedAt);
  // A change this reading saw is the sync poll's news too: it reads at once, and at its full pace again.
  if (syncStarted && stateOf(status) !== lastState) syncPoll.tickNow();
  return status;
}

const syncPoll = makePoll(async () => {
  const askedAt = Date.now();
  const status = await readStatus();
  for (const fn of syncListeners) fn(status, askedAt);
  const state = stateOf(status);
  const changed = state !== lastState;
  lastState = state;
  return changed;
}, SYNC_POLL_MS);

/** On the desktop, (re)starts the 4 s node sync poll; browser mode has no node, the wallet runs light. */
export function startSyncPoll() {
  if (!isDesktop) return;
  syncStarted = true;
  syncPoll.start();
}
