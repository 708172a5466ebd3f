// The Earn screen: the runner settings, model detection and the worker's switch and figures.
// Everything a runner or the coordinator sends is written as plain text.
import { hget, hpost } from '../../host/local-http.js';
import { $ } from '../../lib/dom.js';
import { notifyEarnPaused } from '../../lib/notify.js';
import { EARN_KEY } from '../../lib/storage-keys.js';
import { ACCT, requireWallet } from '../../state/account.js';
import { coordGet, coordPost, createEarnWorker } from './earn-worker.js';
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
  return earnModel;
}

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
    // The warning names what contributing needs: said while the worker is off, not while it runs.
    contributing: (on) => {
      $('earn-hint').hidden = on;
    },
    state: (value) => text('earn-state', value),
    earned: (value) => text('earn-tvo', value),
    verified: (value) => {
      text('earn-tasks', value);
      text('earn-verified', `${value} verified`);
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
}

export function show() {
  earnDetectModel();
  worker.health();
}

/** A switch left on at the last run is tried again; with no wallet open yet this ends switched off. */
export function restoreEarnSwitch() {
  if (localStorage.getItem(EARN_KEY) === '1') setEarn(true);
}
