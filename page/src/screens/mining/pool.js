// The Pool view: the pool settings (stored without the password), the ASIC summary, and the GPU
// engine card that launches the user's miner program with them.
import { isDesktop } from '../../host/bridge.js';
import { CHOOSER_CANCELLED, chooseFile, startPoolMiner, stopPoolMiner } from '../../host/commands.js';
import { POOL_ROLE } from '../../host/roles.js';
import { $, setDot, setText, toast } from '../../lib/dom.js';
import { showLines } from '../../lib/log-view.js';
import { POOL_KEY } from '../../lib/storage-keys.js';
import { ACCT, onAccountChange, requireWallet } from '../../state/account.js';
import { childNoticeIn, childState, onChildChange } from '../../state/children.js';
import { onMiningStatus } from '../../state/mining.js';
import { readPayoutAddress } from '../../lib/payout-address.js';
import { startRole, stopRole } from './roles.js';
import { enginePathHint, poolView } from './views.js';

const DEFAULT_WORKER = 'rig1';
const DEFAULT_PASS = 'x';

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

/** Stores the pool settings without the password (local storage is no place for a secret); the engine
 *  choice, its path and custom arguments when the engine is started. */
function storePoolCfg({ url, wallet, worker, engine, path, custom }) {
  const engineFields = path === undefined ? pick(storedPoolCfg(), ['engine', 'path', 'custom']) : { engine, path, custom };
  localStorage.setItem(POOL_KEY, JSON.stringify({ url, wallet, worker, ...engineFields }));
}

const pick = (obj, keys) => Object.fromEntries(keys.filter((k) => typeof obj?.[k] === 'string').map((k) => [k, obj[k]]));

/** The stored record, or null when there is none or it is damaged. */
function storedPoolCfg() {
  try {
    const cfg = JSON.parse(localStorage.getItem(POOL_KEY));
    return cfg !== null && typeof cfg === 'object' ? cfg : null;
  } catch {
    return null;
  }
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

// When the engine was first seen running, and the last mining_status answer's engine figures.
let since = null;
let last = { running: false };

function showEngine() {
  if (!last.running) since = null;
  else since ??= Date.now();
  const view = poolView({ ...last, child: childState(POOL_ROLE), since, now: Date.now() });
  setText('p-state', view.state);
  setDot('p-dot', view.dot);
  setText('p-speed', view.speed);
  setText('p-uptime', view.uptime);
  setText('p-shares', view.shares);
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
  const payout = readPayoutAddress(cfg.wallet);
  if (payout.error) return toast(payout.error, 'err');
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
  if (!cfg.url) return toast('Enter the pool URL and your TALVO address.', 'err');
  const payout = readPayoutAddress(cfg.wallet);
  if (payout.error) return toast(payout.error, 'err');
  const engine = $('p-engine').value;
  const path = $('p-enginepath').value.trim();
  if (!path) return toast('Enter the path to your miner executable.', 'err');
  const custom = $('p-customargs').value;
  storePoolCfg({ ...cfg, engine, path, custom });
  const args = poolArgs(engine, { ...cfg, wallet: payout.addr }, custom);
  // Kept for resume on launch only without a password of the user's own, which is never stored.
  const own = cfg.pass !== DEFAULT_PASS;
  const how = own ? { path, needsPassword: true } : { path, args };
  // The host hides the user's own password by its value in the note a failed start leaves in the log.
  await startRole(POOL_ROLE, () => startPoolMiner(path, args, own ? cfg.pass : null), 'Engine error', 'Engine started.', how);
}

// The payout field follows the open wallet while it holds what was filled in from it (or nothing).
let filledPayout = '';

function fillPayout(acct) {
  const field = $('p-wallet');
  if (field.value.trim() !== filledPayout) return; // the user's own address stays
  filledPayout = acct?.primaryAddr ?? '';
  field.value = filledPayout;
}

const showEngineHint = () => {
  $('p-enginepath').placeholder = enginePathHint($('p-engine').value, navigator.userAgent);
};

/** Puts the stored pool address, worker, engine, its path and custom arguments back; wallet and password
 *  start empty on purpose. A record of an earlier version that still holds a password is stored again
 *  without it. */
export function restorePoolCfg() {
  const cfg = storedPoolCfg();
  if (cfg === null) return; // none, or a damaged record: ignored
  if (Object.hasOwn(cfg, 'pass')) {
    delete cfg.pass;
    localStorage.setItem(POOL_KEY, JSON.stringify(cfg));
  }
  const fields = { url: 'p-url', worker: 'p-worker', path: 'p-enginepath', custom: 'p-customargs' };
  for (const [key, id] of Object.entries(fields)) if (typeof cfg[key] === 'string') $(id).value = cfg[key];
  if ([...$('p-engine').options].some((o) => o.value === cfg.engine)) $('p-engine').value = cfg.engine;
  $('p-customwrap').hidden = $('p-engine').value !== 'custom';
  showEngineHint();
}

/** Browse…: the platform's file chooser fills the engine's path. */
async function browseEngine() {
  let path;
  try {
    path = await chooseFile('Choose your miner program');
  } catch (e) {
    return toast(`Could not open the file chooser: ${e}`, 'err');
  }
  if (path === CHOOSER_CANCELLED) return;
  $('p-enginepath').value = path;
  storePoolCfg({ ...storedPoolCfg(), path }); // remembered like a started engine's path
}

export function bindPool() {
  $('p-browse').hidden = !isDesktop;
  $('p-browse').addEventListener('click', browseEngine);
  childNoticeIn($('p-engine-log'), POOL_ROLE);
  onMiningStatus((st) => {
    last = {
      running: st[POOL_ROLE] === true, rate: st.poolHashrate, link: st.poolLink, error: st.poolError,
      accepted: st.poolAccepted, rejected: st.poolRejected,
    };
    showEngine();
    showLines($('p-lines'), last.running ? st.poolLines : []);
  });
  onChildChange((role) => role === POOL_ROLE && showEngine());
  $('p-save').addEventListener('click', poolShow);
  $('p-start').addEventListener('click', poolStart);
  $('p-stop').addEventListener('click', () => stopRole(POOL_ROLE, stopPoolMiner, 'Engine stopped.'));
  $('p-engine').addEventListener('change', () => {
    $('p-customwrap').hidden = $('p-engine').value !== 'custom';
    showEngineHint();
  });
  showEngineHint();
  onAccountChange(fillPayout);
}
