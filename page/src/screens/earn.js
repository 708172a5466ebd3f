// The Earn screen: the AI-mining switch and its stored state.
import { requireWallet } from '../account.js';
import { $ } from '../dom.js';
import { EARN_KEY } from '../storage-keys.js';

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

export function bind() {
  $('earn-toggle').addEventListener('change', (e) => setEarn(e.target.checked));
}

/** Detects the local model and reads the coordinator's health once; they arrive with the worker. */
export function show() {}

/** A switch left on at the last run is tried again; with no wallet open yet this ends switched off. */
export function restoreEarnSwitch() {
  if (localStorage.getItem(EARN_KEY) === '1') setEarn(true);
}
