// The Earn screen: the runner settings, model detection and the worker's switch and figures.
// Everything a runner or the coordinator sends is written as plain text.
import { hget, hpost } from '../../host/local-http.js';
import { $ } from '../../lib/dom.js';
import { notifyEarnPaused } from '../../lib/notify.js';
import { EARN_KEY, EARN_TOTALS_KEY } from '../../lib/storage-keys.js';
import { ACCT, onAccountChange, requireWallet } from '../../state/account.js';
import { TEXTS, coordGet, coordPost, createEarnWorker } from './earn-worker.js';
import { answerTask, detectModel, runnerEntry } from './runners.js';

const COORD = typeof PROFILE !== 'undefined' ? PROFILE.coordinatorApi : '';

/** The model in use: set only by detection, null until one is found. */
let earnModel = null;

/** The runner entry, base URL and key, read afresh from the fields at every use. */
export function earnRunner() {
  const entry = runnerEntry($('earn-runner').value);
  return { entry, base: $('earn-base').value.trim() || entry.base, key: $('earn-key').value.trim() };
}

export async function earnDetectModel() {
  earnModel = await detectModel({ ...earnRunner(), typedName: $('earn-modelname').value.trim() }, hget);
  $('earn-model').textContent = earnModel ?? 'none detected';
  showNeeds();
  return earnModel;
}

let contributing = false;

/** The warning names what contributing needs: shown until both a model and a wallet are there, and
 *  never while the worker runs. */
function showNeeds() {
  $('earn-hint').hidden = contributing || (earnModel !== null && ACCT !== null);
}

/** The last figures the coordinator reported, kept so a restart does not show zero until it answers. */
const totals = () => {
  try {
    const stored = JSON.parse(localStorage.getItem(EARN_TOTALS_KEY));
    return stored !== null && typeof stored === 'object' ? stored : {};
  } catch {
    return {};
  }
};
const keepTotal = (name, value) => localStorage.setItem(EARN_TOTALS_KEY, JSON.stringify({ ...totals(), [name]: value }));

export const earnRunModel = (task) => answerTask(task, { ...earnRunner(), model: earnModel }, hpost);

const text = (id, value) => {
  $(id).textContent = value;
};

const worker = createEarnWorker({
  coord: COORD,
  // Coordinator requests go straight from the page, in the window too.
  getJson: coordGet,
  postJson: coordPost,
  detectModel: earnDetectModel,
  model: () => earnModel,
  runModel: earnRunModel,
  account: () => ACCT,
  requireWallet,
  storeSwitch: (value) => localStorage.setItem(EARN_KEY, value),
  paused: notifyEarnPaused,
  view: {
    toggle: (on) => {
      $('earn-toggle').checked = on;
    },
    contributing: (on) => {
      contributing = on;
      showNeeds();
    },
    state: (value) => text('earn-state', value),
    earned: (value) => {
      text('earn-tvo', value);
      keepTotal('earned', value);
    },
    verified: (value) => {
      text('earn-tasks', value);
      text('earn-verified', `${value} verified`);
      keepTotal('verified', value);
    },
    health: ({ coord, workers, addr, worker: connected }) => {
      text('earn-coord', coord);
      text('earn-workers', workers);
      text('earn-addr', addr);
      text('earn-worker', connected);
    },
  },
});

export const setEarn = worker.setEarn;

export function bind() {
  $('earn-toggle').addEventListener('change', (e) => setEarn(e.target.checked));
  $('earn-runner').addEventListener('change', () => {
    $('earn-base').value = ''; // the new dialect's default base URL applies
    earnDetectModel();
  });
  for (const id of ['earn-base', 'earn-modelname']) $(id).addEventListener('change', earnDetectModel);
  onAccountChange(showNeeds);
  const { earned, verified } = totals();
  if (typeof earned === 'string') text('earn-tvo', earned);
  if (typeof verified === 'string') {
    text('earn-tasks', verified);
    text('earn-verified', `${verified} verified`);
  }
}

export function show() {
  earnDetectModel();
  worker.health();
}

/** A switch left on at the last run is tried again, at once or when a wallet opens (unless switched
 *  off meanwhile). */
export function restoreEarnSwitch() {
  const wanted = () => localStorage.getItem(EARN_KEY) === '1';
  if (!wanted()) return;
  if (ACCT) return void setEarn(true);
  text('earn-state', TEXTS.waitWallet);
  const off = onAccountChange((acct) => {
    if (!acct) return;
    off();
    if (wanted()) setEarn(true);
  });
}
