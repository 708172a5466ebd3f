// The local node's status: the node sync poll the dashboard and Mining follow, and the readings of the
// network node screen's own poll.
import { isDesktop } from '../host/bridge.js';
import { nodeStatus } from '../host/commands.js';
import { makePoll } from '../lib/poll.js';
import { signal } from '../lib/signal.js';

const SYNC_POLL_MS = 4000;
const syncRead = signal();
const networkRead = signal();

/** fn(node_status answer or null when the call failed, when it was asked for in ms) runs after every
 *  tick of the node sync poll. Gives its off. */
export const onNodeStatus = syncRead.on;

/** fn(node_status answer or null, when it was asked for) runs after every reading of the network node
 *  screen. Gives its off. */
export const onNetworkNodeStatus = networkRead.on;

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
  networkRead.emit(status, askedAt);
  // A change this reading saw is the sync poll's news too: it reads at once, and at its full pace again.
  if (syncStarted && stateOf(status) !== lastState) syncPoll.tickNow();
  return status;
}

const syncPoll = makePoll(async () => {
  const askedAt = Date.now();
  const status = await readStatus();
  syncRead.emit(status, askedAt);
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
