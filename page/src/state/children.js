// The shared child watcher: which children this page started, what became of them, and the
// watchdog that starts again one that ended by itself. Cards show a role's notice through
// childNoticeIn; the dashboard reads childState.
import { isDesktop } from '../host/bridge.js';
import { logTail, STARTED, startNode } from '../host/commands.js';
import { MINING_ROLES, NODE_ROLE, ROLES } from '../host/roles.js';
import { childNotice, endReason, reasonLine } from '../lib/child-view.js';
import { logNotice } from '../lib/log-view.js';
import { theRole } from '../lib/role-names.js';
import { notify } from '../lib/notify.js';
import { signal } from '../lib/signal.js';
import { createWatchdog } from '../lib/watchdog.js';
import { miningSettings, storeMiningSettings } from './mining-settings.js';
import { onMiningStatus } from './mining.js';
import { onNetworkNodeStatus, onNodeStatus, startSyncPoll } from './node.js';
import { recordRunning } from './running-record.js';

const COUNTDOWN_TICK_MS = 1000;

const childChange = signal();
let countdown = null;

/** Why the child ended: how it exited, and its log's last problem line. */
const lastLine = async (role, exit) => endReason(exit, reasonLine(await logTail(role)));

/** How each miner's last child ended, as the mining status says. */
const MINER_ENDS = { miner: (st) => st.minerEnded, pool: (st) => st.poolEnded, stratum: (st) => st.stratumEnded };

const lastPhase = new Map();

function changed(role, state) {
  childChange.emit(role, state);
  // Stopped for good, by itself: the user hears of it even with the window out of sight. The log's
  // line stays in the app (an engine may print what it was given).
  const before = lastPhase.get(role);
  lastPhase.set(role, state.phase);
  if (['idle', 'failed', 'crashed', 'gaveUp'].includes(state.phase)) recordRunning(role, undefined); // not running any more
  // A relaunched node is read at once: the cards would otherwise show the reading from before it ended.
  if (role === NODE_ROLE && before === 'restarting' && state.phase === 'running') startSyncPoll();
  if (before !== state.phase && (state.phase === 'crashed' || state.phase === 'gaveUp')) {
    const why = state.phase === 'gaveUp' ? 'after 5 crashes in 10 minutes' : 'by itself';
    const name = theRole(role, { capital: true });
    notify(`${name} stopped`, `${name} stopped ${why} and is not restarted. Its log is on the Mining screen.`);
  }
  // While a relaunch is pending its countdown moves each second; no timer runs otherwise.
  const pending = ROLES.some((r) => watchdog.state(r).phase === 'restarting');
  if (pending && countdown === null) {
    countdown = setInterval(() => {
      for (const r of ROLES) {
        const st = watchdog.state(r);
        if (st.phase === 'restarting') childChange.emit(r, st);
      }
    }, COUNTDOWN_TICK_MS);
  } else if (!pending && countdown !== null) {
    clearInterval(countdown);
    countdown = null;
  }
}

const watchdog = createWatchdog({
  clock: { now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (id) => clearTimeout(id) },
  enabled: () => miningSettings().autoRestart,
  lastLine,
  onChange: changed,
});

/** fn(role, state) after every change of a role's state, and each second of a pending restart; gives its off. */
export const onChildChange = childChange.on;

export const childState = (role) => watchdog.state(role);

/** Turns restarting on or off (stored); off turns a pending restart into a plain stop. */
export function setAutoRestart(on) {
  storeMiningSettings({ autoRestart: on });
  if (!on) watchdog.disable();
}

/**
 * Starts `role` by start() (its answer returned); a failure is reported on the role's card and thrown.
 * `how` (a plain record, no secret) is kept while the role runs, for resume on launch.
 */
export async function startChild(role, start, how) {
  let answer;
  try {
    answer = await start();
  } catch (e) {
    watchdog.failed(role, typeof e === 'string' ? e : e?.message ?? String(e));
    throw e;
  }
  watchdog.started(role, start);
  if (how !== undefined) recordRunning(role, how);
  return answer;
}

/** Stops `role` on purpose by stop(): no restart follows and no notice is shown. */
export async function stopChild(role, stop) {
  watchdog.stopped(role);
  return stop();
}

/** Forgets a role without stopping it: what a planned stop does before it stops the child. */
export const plannedStop = (role) => watchdog.stopped(role);

/** Starts the local node the solo modes need unless a node runs (in any mode: the host leaves it
 *  alone, and the watchdog keeps the way it was started), then polls it. */
export async function nodeEnsure() {
  if (!isDesktop) return;
  const watched = watchdog.state(NODE_ROLE).phase === 'running';
  try {
    const answer = await startNode(false);
    if (answer === STARTED || !watched) {
      watchdog.started(NODE_ROLE, () => startNode(false));
      recordRunning(NODE_ROLE, { mode: 'local' });
    }
  } catch (e) {
    watchdog.failed(NODE_ROLE, String(e)); // the sync poll shows the node's real state
  }
  startSyncPoll();
}

/** A card's notice in `container` for `role`: what became of the child this page started, with its log. */
export function childNoticeIn(container, role) {
  const notice = logNotice(container, role);
  onChildChange((changedRole, state) => {
    if (changedRole !== role) return;
    const text = childNotice(role, state, Date.now());
    if (text) notice.report(text);
    else notice.clear();
  });
}

onMiningStatus((status, askedAt) => {
  for (const role of MINING_ROLES) watchdog.seen(role, status[role] === true, askedAt, MINER_ENDS[role](status) ?? '');
});
const seeNode = (status, askedAt) => {
  if (status) watchdog.seen(NODE_ROLE, status.running === true, askedAt, status.ended ?? ''); // no answer says nothing
};
onNodeStatus(seeNode);
onNetworkNodeStatus(seeNode);
