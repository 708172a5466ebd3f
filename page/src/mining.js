// The mining screen: solo and pool views, the node sync state and the stored pool settings.
import { $, isDesktop, setDot } from './shell.js';

const POOL_KEY = 'talvo_pool_cfg';

export function setMineMode(mode) {
  for (const m of ['solo', 'pool']) {
    $(`m-${m}`).hidden = m !== mode;
    $(`mode-${m}`).classList.toggle('on', m === mode);
  }
}

export function bindMining() {
  $('mode-solo').addEventListener('click', () => setMineMode('solo'));
  $('mode-pool').addEventListener('click', () => setMineMode('pool'));
  $('p-engine').addEventListener('change', () => {
    $('p-customwrap').hidden = $('p-engine').value !== 'custom';
  });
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

/** Node sync state on the dashboard and here. Browser mode has no node: the wallet runs light. */
export function startSyncPoll() {
  if (isDesktop) return; // the node status poll arrives with the node status command
  $('d-sync').textContent = 'Light mode';
  $('d-sync-detail').textContent = 'Wallet runs on the public network. Start mining to run a full Talvo node.';
  setDot('d-sync-dot', 'g');
}

/** Mining status poll; arrives with the mining status command. */
export function pollMine() {}
