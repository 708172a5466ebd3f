// The mining status poll the mining screen and the dashboard follow.
import { isDesktop } from '../host/bridge.js';
import { miningStatus } from '../host/commands.js';
import { makePoll } from '../lib/poll.js';
import { signal } from '../lib/signal.js';

const MINE_POLL_MS = 4000;
const miningStatusRead = signal();

/** fn(mining_status answer, when it was asked for in ms) runs after every tick that got one; a failed
 *  call keeps the last figures. Gives its off. */
export const onMiningStatus = miningStatusRead.on;

// What a change of is news: the readings (rates, log lines) move on every tick and are not.
let lastState = '';
const stateOf = ({ hashrate, poolHashrate, poolLines, ...state }) => JSON.stringify(state);

const minePoll = makePoll(async () => {
  let status;
  const askedAt = Date.now();
  try {
    status = await miningStatus();
  } catch {
    return;
  }
  miningStatusRead.emit(status, askedAt);
  const state = stateOf(status);
  const changed = state !== lastState;
  lastState = state;
  return changed;
}, MINE_POLL_MS);

/** (Re)starts the 4 s poll with a tick at once; nothing in browser mode. While the children's states
 *  stay as they are it calms down (lib/poll.js), and every start here brings it back to pace. */
export function pollMining() {
  if (isDesktop) minePoll.start();
}
