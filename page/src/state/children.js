// The shared child watcher: which children this page started, what became of them, and the
// watchdog that starts again one that ended by itself. Cards show a role's notice through
// childNoticeIn; the dashboard reads childState.
import { isDesktop } from '../host/bridge.js';
import { logTail, startNode } from '../host/commands.js';
import { childNotice } from '../lib/child-view.js';
import { logNotice } from '../lib/log-view.js';
import { MINING_SETTINGS_KEY } from '../lib/storage-keys.js';
import { createWatchdog } from '../lib/watchdog.js';
import { onMiningStatus } from './mining.js';
import { onNetworkNodeStatus, onNodeStatus, startSyncPoll } from './node.js';

const MINING_ROLES = ['miner', 'stratum', 'pool'];
const COUNTDOWN_TICK_MS = 1000;
const REASON_MAX_CHARS = 200;

const listeners = new Set();
let countdown = null;

/** The last non-empty line of the role's log, shortened: why the child ended, as far as it said. */
async function lastLine(role) {
  const lines = String(await logTail(role)).split('\n').map((l) => l.trim()).filter(Boolean);
  const line = lines.at(-1) ?? '';
  return line.length > REASON_MAX_CHARS ? `${line.slice(0, REASON_MAX_CHARS)}…` : line;
}

/** The stored mining settings: { autoRestart (on unless switched off), ... }. */
export function miningSettings() {
  let stored;
  try {
    stored = JSON.parse(localStorage.getItem(MINING_SETTINGS_KEY));
  } catch {
    stored = null; // a damaged record reads as the defaults
  }
  const settings = stored !== null && typeof stored === 'object' ? stored : {};
  return { ...settings, autoRestart: settings.autoRestart !== false };
}

export function storeMiningSettings(changes) {
  localStorage.setItem(MINING_SETTINGS_KEY, JSON.stringify({ ...miningSettings(), ...changes }));
}

function changed(role, state) {
  for (const fn of listeners) fn(role, state);
  // While a relaunch is pending its countdown moves each second; no timer runs otherwise.
  const pending = [...['node', ...MINING_ROLES]].some((r) => watchdog.state(r).phase === 'restarting');
  if (pending && countdown === null) {
    countdown = setInterval(() => {
      for (const r of ['node', ...MINING_ROLES]) {
        const st = watchdog.state(r);
        if (st.phase === 'restarting') for (const fn of listeners) fn(r, st);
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

/** fn(role, state) after every change of a role's state, and each second of a pending restart. */
export function onChildChange(fn) {
  listeners.add(fn);
}

export const childState = (role) => watchdog.state(role);

/** Turns restarting on or off (stored); off turns a pending restart into a plain stop. */
export function setAutoRestart(on) {
  storeMiningSettings({ autoRestart: on });
  if (!on) watchdog.disable();
}

/** Starts `role` by start() (its answer returned); a failure is reported on the role's card and thrown. */
export async function startChild(role, start) {
  let answer;
  try {
    answer = await start();
  } catch (e) {
    watchdog.failed(role, typeof e === 'string' ? e : e?.message ?? String(e));
    throw e;
  }
  watchdog.started(role, start);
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
  const watched = watchdog.state('node').phase === 'running';
  try {
    const answer = await startNode(false);
    if (answer === 'started' || !watched) watchdog.started('node', () => startNode(false));
  } catch (e) {
    watchdog.failed('node', String(e)); // the sync poll shows the node's real state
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
  for (const role of MINING_ROLES) watchdog.seen(role, status[role] === true, askedAt);
});
const seeNode = (status, askedAt) => {
  if (status) watchdog.seen('node', status.running === true, askedAt); // no answer says nothing
};
onNodeStatus(seeNode);
onNetworkNodeStatus(seeNode);
