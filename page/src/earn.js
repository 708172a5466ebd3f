// The Earn screen: the AI-mining switch and its stored state.
import { requireWallet } from './account.js';
import { $ } from './shell.js';

const EARN_KEY = 'talvo_earn';

export function setEarn(on) {
  const box = $('earn-toggle');
  box.checked = on;
  if (on && !requireWallet()) {
    box.checked = false;
    localStorage.setItem(EARN_KEY, '0');
    return;
  }
  if (!on) {
    localStorage.setItem(EARN_KEY, '0');
    $('earn-state').textContent = 'Off.';
  }
}

export function bindEarn() {
  $('earn-toggle').addEventListener('change', (e) => setEarn(e.target.checked));
}

/** A switch left on at the last run is tried again; with no wallet open yet this ends switched off. */
export function restoreEarnSwitch() {
  if (localStorage.getItem(EARN_KEY) === '1') setEarn(true);
}

/** Local model detection; arrives with the model runner adapters. */
export function earnDetectModel() {}

/** Coordinator health; arrives with the coordinator client. */
export function earnHealth() {}
