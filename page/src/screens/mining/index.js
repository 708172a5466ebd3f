// The mining screen: solo and pool views, the miners' start and stop, the node card, the mining
// figures with their hash rate history, and the stored pool settings.
import { isDesktop } from '../../host/bridge.js';
import {
  lanIp, startPoolMiner, startSoloMiner, startStratum, stopMiner, stopPoolMiner, stopStratum,
} from '../../host/commands.js';
import { timeChart } from '../../lib/chart.js';
import { $, toast } from '../../lib/dom.js';
import { fmtHash, parseHashRate } from '../../lib/format.js';
import { logNotice } from '../../lib/log-view.js';
import { POOL_KEY } from '../../lib/storage-keys.js';
import { showNodeCard } from '../../lib/sync-progress.js';
import { ACCT, requireWallet } from '../../state/account.js';
import { onMiningStatus, pollMining } from '../../state/mining.js';
import { nodeEnsure, onNodeStatus, startSyncPoll } from '../../state/node.js';

const STRATUM_PORT = 5555; // fixed in the bridge configuration the host writes
const HISTORY_MS = 30 * 60 * 1000;
const ADDRESS_PREFIX = 'talvo:';
const DEFAULT_WORKER = 'rig1';
const DEFAULT_PASS = 'x';

let chart; // hash rate history, made by bind()
let notices; // per role: the card notice that offers the role's log

const errorText = (e) => (typeof e === 'string' ? e : e?.message ?? String(e));

/** The argument list for a pool engine; any engine not named below takes the custom text, split at
 *  white space (no quoting) and then its placeholders filled in, so each field stays one argument. */
export function poolArgs(engine, { url, wallet, worker, pass }, custom = '') {
  const user = `${wallet}.${worker}`;
  switch (engine) {
    case 'lolminer':
      return ['--algo', 'TALVO', '--pool', url, '--user', user, '--pass', pass];
    case 'bzminer':
      return ['-a', 'talvo', '-p', url, '-w', user];
    case 'srbminer':
      return ['--algorithm', 'talvo', '--pool', url, '--wallet', user, '--password', pass];
    default: {
      // One pass per piece: a value that spells a placeholder is text, never filled in again.
      const fields = { '{url}': url, '{user}': user, '{pass}': pass };
      return custom
        .split(/\s+/)
        .filter(Boolean)
        .map((piece) => piece.replace(/\{(?:url|user|pass)\}/g, (placeholder) => fields[placeholder]));
    }
  }
}

/** Stores the pool settings without the password: local storage is no place for a secret. */
function storePoolCfg({ url, wallet, worker }) {
  localStorage.setItem(POOL_KEY, JSON.stringify({ url, wallet, worker }));
}

/** The pool settings from the form, defaults applied; members in their stored order, the password last. */
export function poolCfg() {
  const field = (id) => $(id).value.trim();
  return {
    url: field('p-url'),
    wallet: field('p-wallet') || ACCT?.primaryAddr || '',
    worker: field('p-worker') || DEFAULT_WORKER,
    pass: field('p-pass') || DEFAULT_PASS,
  };
}

export function setMineMode(mode) {
  for (const m of ['solo', 'pool']) {
    $(`m-${m}`).hidden = m !== mode;
    $(`mode-${m}`).classList.toggle('on', m === mode);
    $(`mode-${m}`).setAttribute('aria-pressed', String(m === mode));
  }
  if (mode === 'solo') chart?.draw(); // a hidden canvas has no size to draw at
}

// Children this page started and has not stopped, so that one found stopped can be reported.
const expected = new Set();

function started(role) {
  expected.add(role);
  notices[role].clear();
}

function failedToStart(role, text) {
  expected.delete(role);
  notices[role].report(text);
}

const STOPPED_TEXT = {
  miner: 'The miner stopped.',
  pool: 'The engine stopped.',
  stratum: 'The stratum server stopped.',
};

/** One mining_status answer: the figures, the chart, and a notice for each child found stopped. */
function showMining(st) {
  $('m-hashrate').textContent = st.hashrate || '0 H/s';
  $('m-workers').textContent = String(st.workers ?? 0);
  $('m-blocks').textContent = String(st.blocks ?? 0);
  const active = st.miner === true || st.pool === true || st.stratum === true;
  chart.add(active ? parseHashRate(st.hashrate) ?? NaN : 0);

  const running = { miner: st.miner === true, pool: st.pool === true, stratum: st.stratum === true };
  for (const role of [...expected]) {
    if (running[role]) continue;
    expected.delete(role);
    notices[role].report(STOPPED_TEXT[role]);
  }
}

async function soloStartGpu() {
  if (!isDesktop) return toast('Solo mining needs the desktop app.', 'err');
  if (!requireWallet()) return;
  const address = $('m-solo-addr').value.trim() || ACCT.primaryAddr;
  if (!address?.startsWith(ADDRESS_PREFIX)) return toast('Enter your TALVO address to mine to.', 'err');
  await nodeEnsure();
  try {
    await startSoloMiner(address);
  } catch (e) {
    toast(`Miner error: ${errorText(e)}`, 'err');
    failedToStart('miner', 'The miner did not start.');
    return;
  }
  toast('Solo mining started. It begins once the node is synced.');
  started('miner');
  pollMining();
}

async function stopRole(stop, role, message, after) {
  if (!isDesktop) return;
  try {
    await stop();
  } catch (e) {
    toast(errorText(e), 'err');
    return;
  }
  expected.delete(role);
  notices[role].clear();
  after?.();
  toast(message);
}

const soloStop = () => stopRole(stopMiner, 'miner', 'Miner stopped.');
const stratumStop = () => stopRole(stopStratum, 'stratum', 'Stratum stopped.', () => ($('m-stratum-box').hidden = true));
const poolStop = () => stopRole(stopPoolMiner, 'pool', 'Engine stopped.');

async function stratumStart() {
  if (!isDesktop) return toast('The ASIC stratum server needs the desktop app.', 'err');
  if (!requireWallet()) return;
  await nodeEnsure();
  let lan;
  try {
    await startStratum();
    lan = await lanIp();
  } catch (e) {
    toast(`Stratum error: ${errorText(e)}`, 'err');
    failedToStart('stratum', 'The stratum server did not start.');
    return;
  }
  $('m-stratum-url').textContent = `stratum+tcp://${lan}:${STRATUM_PORT}`;
  $('m-stratum-box').hidden = false;
  toast('ASIC stratum running. Point your rigs at it once synced.');
  started('stratum');
  pollMining();
}

/** Copies the endpoint; the success toast waits for the clipboard, which may refuse. */
async function copyEndpoint() {
  try {
    await navigator.clipboard.writeText($('m-stratum-url').textContent);
  } catch {
    toast('Could not copy the endpoint. Select it and copy it by hand.', 'err');
    return;
  }
  toast('Endpoint copied.');
}

function kvRow(label, value) {
  const row = document.createElement('div');
  row.className = 'kv';
  const key = document.createElement('span');
  key.textContent = label;
  const val = document.createElement('span');
  val.className = 'mono';
  val.textContent = value;
  row.append(key, val);
  return row;
}

function poolShow() {
  const cfg = poolCfg();
  if (!cfg.url) return toast('Enter the pool stratum URL.', 'err');
  if (!cfg.wallet.startsWith(ADDRESS_PREFIX)) return toast('Enter your TALVO payout address.', 'err');
  storePoolCfg(cfg);
  const title = document.createElement('div');
  title.className = 'k';
  title.textContent = 'Paste these into your ASIC (or GPU miner)';
  $('p-summary').replaceChildren(
    title,
    kvRow('URL', cfg.url),
    kvRow('Worker / user', `${cfg.wallet}.${cfg.worker}`),
    kvRow('Password', cfg.pass),
  );
  $('p-summary').hidden = false;
  toast('Settings ready.');
}

async function poolStart() {
  if (!isDesktop) return toast('Running an engine needs the desktop app.', 'err');
  if (!requireWallet()) return;
  const cfg = poolCfg();
  if (!cfg.url || !cfg.wallet.startsWith(ADDRESS_PREFIX)) return toast('Enter the pool URL and your TALVO address.', 'err');
  const engine = $('p-engine').value;
  const path = $('p-enginepath').value.trim();
  if (!path) return toast('Enter the path to your miner executable.', 'err');
  storePoolCfg(cfg);
  try {
    await startPoolMiner(path, poolArgs(engine, cfg, $('p-customargs').value));
  } catch (e) {
    toast(`Engine error: ${errorText(e)}`, 'err');
    failedToStart('pool', 'The engine did not start.');
    return;
  }
  toast('Engine started.');
  started('pool');
  pollMining();
}

/** The node card offers the node's log when a node that ran is found stopped. */
function watchNode(nodeNotice) {
  let wasRunning = false;
  onNodeStatus((status) => {
    if (!status) return; // no answer says nothing about the node
    if (status.running) nodeNotice.clear();
    else if (wasRunning) nodeNotice.report('The node stopped.');
    wasRunning = status.running === true;
  });
}

export function bind() {
  chart = timeChart($('m-chart'), { spanMs: HISTORY_MS, format: fmtHash, label: 'Hashrate' });
  notices = {
    miner: logNotice($('m-gpu-log'), 'miner'),
    stratum: logNotice($('m-asic-log'), 'stratum'),
    pool: logNotice($('p-engine-log'), 'pool'),
  };
  onNodeStatus((status) => showNodeCard({ label: 'm-sync', dot: 'm-sync-dot', bar: 'm-sync-bar' }, status));
  watchNode(logNotice($('m-node-log'), 'node'));
  onMiningStatus(showMining);
  $('mode-solo').addEventListener('click', () => setMineMode('solo'));
  $('mode-pool').addEventListener('click', () => setMineMode('pool'));
  $('m-gpu-start').addEventListener('click', soloStartGpu);
  $('m-gpu-stop').addEventListener('click', soloStop);
  $('m-asic-start').addEventListener('click', stratumStart);
  $('m-asic-stop').addEventListener('click', stratumStop);
  $('m-stratum-copy').addEventListener('click', copyEndpoint);
  $('p-save').addEventListener('click', poolShow);
  $('p-start').addEventListener('click', poolStart);
  $('p-stop').addEventListener('click', poolStop);
  $('p-engine').addEventListener('change', () => {
    $('p-customwrap').hidden = $('p-engine').value !== 'custom';
  });
}

export function show() {
  chart.draw();
  startSyncPoll();
  pollMining();
}

/** Puts the stored pool address and worker back; wallet and password start empty on purpose. A record
 *  of an earlier version that still holds a password is stored again without it. */
export function restorePoolCfg() {
  let cfg;
  try {
    cfg = JSON.parse(localStorage.getItem(POOL_KEY));
  } catch {
    return; // a damaged record is ignored
  }
  if (cfg !== null && typeof cfg === 'object' && Object.hasOwn(cfg, 'pass')) {
    delete cfg.pass;
    localStorage.setItem(POOL_KEY, JSON.stringify(cfg));
  }
  if (typeof cfg?.url === 'string') $('p-url').value = cfg.url;
  if (typeof cfg?.worker === 'string') $('p-worker').value = cfg.worker;
}
