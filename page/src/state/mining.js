// The mining status poll the mining screen and the dashboard follow.
import { isDesktop } from '../host/bridge.js';
import { miningStatus } from '../host/commands.js';
import { makePoll } from '../lib/poll.js';

const MINE_POLL_MS = 4000;
const listeners = new Set();

/** fn(mining_status answer, when it was asked for in ms) runs after every tick that got one; a failed
 *  call keeps the last figures. */
export function onMiningStatus(fn) {
  listeners.add(fn);
}

const minePoll = makePoll(async () => {
  let status;
  const askedAt = Date.now();
  try {
    status = await miningStatus();
  } catch {
    return;
  }
  for (const fn of listeners) fn(status, askedAt);
}, MINE_POLL_MS);

/** (Re)starts the 4 s poll with a tick at once; nothing in browser mode. */
export function pollMining() {
  if (isDesktop) minePoll.start();
}
