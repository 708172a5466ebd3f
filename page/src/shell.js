// The page frame: run mode, the host bridge, element lookup, toasts, status dots and screen switching.
import { renderDash } from './dashboard.js';
import { earnDetectModel, earnHealth } from './earn.js';
import { pollMine, startSyncPoll } from './mining.js';
import { nnPollStart } from './network.js';

// The host injects its bridge before any page script runs; read it once, the mode never changes.
const host = globalThis.__HOST__;
export const isDesktop = typeof host?.core?.invoke === 'function';
/** Calls a host command; absent in browser mode, where no native command may ever be called. */
export const invoke = isDesktop ? (command, args) => host.core.invoke(command, args) : undefined;

export const $ = (id) => document.getElementById(id);

export const SCREENS = ['dash', 'wallet', 'mining', 'network', 'earn'];

const SCREEN_WORK = {
  dash: renderDash,
  wallet() {},
  mining() {
    startSyncPoll();
    pollMine();
  },
  network: nnPollStart,
  earn() {
    earnDetectModel();
    earnHealth();
  },
};

/** Shows one screen and (re)starts its work; choosing the shown screen again restarts it too. */
export function tab(name) {
  for (const screen of SCREENS) {
    $(`tab-${screen}`).hidden = screen !== name;
    $(`nav-${screen}`).classList.toggle('on', screen === name);
  }
  SCREEN_WORK[name]();
}

const TOAST_MS = 3600;
let toastTimer;

/** Shows a message at the bottom of the window; kind "ok" (default) or "err". */
export function toast(message, kind = 'ok') {
  const el = $('toast');
  el.textContent = message;
  el.className = `toast show ${kind === 'err' ? 'err' : 'ok'}`;
  // Every toast gets its full display time: an older toast's timer must not cut a newer one short.
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    el.className = 'toast';
  }, TOAST_MS);
}

/** Makes an element a status dot of colour "g", "a" or "r"; an unknown id is ignored. */
export function setDot(id, colour) {
  const el = $(id);
  if (el) el.className = `dot ${colour}`;
}
