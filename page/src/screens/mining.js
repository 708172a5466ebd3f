// The mining screen: solo and pool views, the node sync state and the stored pool settings.
import { $ } from '../dom.js';
import { startSyncPoll } from '../node-sync.js';
import { POOL_KEY } from '../storage-keys.js';

export function setMineMode(mode) {
  for (const m of ['solo', 'pool']) {
    $(`m-${m}`).hidden = m !== mode;
    $(`mode-${m}`).classList.toggle('on', m === mode);
  }
}

export function bind() {
  $('mode-solo').addEventListener('click', () => setMineMode('solo'));
  $('mode-pool').addEventListener('click', () => setMineMode('pool'));
  $('p-engine').addEventListener('change', () => {
    $('p-customwrap').hidden = $('p-engine').value !== 'custom';
  });
}

export function show() {
  startSyncPoll();
  pollMine();
}

/** Puts the stored pool address and worker back; wallet and password start empty on purpose. */
export function restorePoolCfg() {
  let cfg;
  try {
    cfg = JSON.parse(localStorage.getItem(POOL_KEY));
  } catch {
    return; // a damaged record is ignored
  }
  if (typeof cfg?.url === 'string') $('p-url').value = cfg.url;
  if (typeof cfg?.worker === 'string') $('p-worker').value = cfg.worker;
}

/** Mining status poll; arrives with the mining status command. */
function pollMine() {}
