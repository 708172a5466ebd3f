// The mining screen: the Solo and Pool views, the node card, the mining figures with their hash rate
// history and the settings for mining left alone (restart, notifications, resume, start at login). Each
// role's card lives in its own module.
import { timeChart } from '../../lib/chart.js';
import { $, setText, toast } from '../../lib/dom.js';
import { fmtHash, parseHashRate } from '../../lib/format.js';
import { isDesktop } from '../../host/bridge.js';
import { setStartAtLogin, startAtLogin } from '../../host/commands.js';
import { MINER_ROLE, NODE_ROLE, STRATUM_ROLE } from '../../host/roles.js';
import { notifyAmounts, notifyChoice, onNotifyChoice, setNotify, setNotifyAmounts } from '../../lib/notify.js';
import { showNodeCard } from '../../lib/sync-progress.js';
import { childNoticeIn, setAutoRestart } from '../../state/children.js';
import { miningSettings, storeMiningSettings } from '../../state/mining-settings.js';
import { onMiningStatus, pollMining } from '../../state/mining.js';
import { onNodeStatus, startSyncPoll } from '../../state/node.js';
import { onResumeNotes } from '../../state/resume.js';
import { bindPool } from './pool.js';
import { bindSolo } from './solo.js';
import { bindStratum } from './stratum.js';

export { restorePoolCfg } from './pool.js';

const HISTORY_MS = 30 * 60 * 1000;

let chart; // hash rate history, made by bind()

// The screen's two views, each with the switch that shows it: Solo first, shown at start.
const SOLO_VIEW = { view: 'm-solo', button: 'mode-solo' };
const POOL_VIEW = { view: 'm-pool', button: 'mode-pool' };

function showView(shown) {
  for (const { view, button } of [SOLO_VIEW, POOL_VIEW]) {
    $(view).hidden = view !== shown.view;
    $(button).classList.toggle('on', view === shown.view);
    $(button).setAttribute('aria-pressed', String(view === shown.view));
  }
  if (shown === SOLO_VIEW) chart?.draw(); // a hidden canvas has no size to draw at
}

export const showSoloView = () => showView(SOLO_VIEW);

/** The Solo view's figures and chart: the solo miner and the bridge (the host's hashrate is theirs, never the engine's). */
function showFigures(st) {
  setText('m-hashrate', st.hashrate || '0 H/s');
  // Workers are the bridge's rigs: the count means nothing while the bridge does not run.
  setText('m-workers', st[STRATUM_ROLE] === true ? String(st.workers ?? 0) : '-');
  setText('m-blocks', String(st.blocks ?? 0));
  const active = st[MINER_ROLE] === true || st[STRATUM_ROLE] === true;
  chart.add(active ? parseHashRate(st.hashrate) ?? NaN : 0);
}

/** "Start TALVO when I log in": shown where the host can do it, its state read from the host. */
async function bindLoginStart() {
  if (!isDesktop) return;
  try {
    $('m-login').checked = await startAtLogin();
  } catch {
    return; // the platform cannot tell: the setting stays hidden
  }
  $('m-login-wrap').hidden = false;
  $('m-login').addEventListener('change', async () => {
    const wanted = $('m-login').checked;
    try {
      $('m-login').checked = await setStartAtLogin(wanted);
    } catch (e) {
      $('m-login').checked = !wanted;
      toast(`Could not change starting at login: ${e}`, 'err');
    }
  });
}

export function bind() {
  chart = timeChart($('m-chart'), { spanMs: HISTORY_MS, format: fmtHash, label: 'Hashrate' });
  onNodeStatus((status) => showNodeCard({ label: 'm-sync', dot: 'm-sync-dot', bar: 'm-sync-bar' }, status));
  childNoticeIn($('m-node-log'), NODE_ROLE);
  onMiningStatus(showFigures);
  $(SOLO_VIEW.button).addEventListener('click', () => showView(SOLO_VIEW));
  $(POOL_VIEW.button).addEventListener('click', () => showView(POOL_VIEW));
  $('m-autorestart').checked = miningSettings().autoRestart;
  $('m-autorestart').addEventListener('change', () => setAutoRestart($('m-autorestart').checked));
  const showNotifySetting = () => {
    $('m-notify').checked = notifyChoice() === 'on';
  };
  showNotifySetting();
  onNotifyChoice(showNotifySetting);
  $('m-notify').addEventListener('change', () => setNotify($('m-notify').checked));
  $('m-notify-amounts').checked = notifyAmounts();
  $('m-notify-amounts').addEventListener('change', () => setNotifyAmounts($('m-notify-amounts').checked));
  $('m-resume').checked = miningSettings().resume;
  $('m-resume').addEventListener('change', () => storeMiningSettings({ resume: $('m-resume').checked }));
  onResumeNotes((notes) => {
    $('m-resume-note').hidden = !notes.length;
    $('m-resume-note').textContent = notes.join(' ');
  });
  bindLoginStart();
  bindSolo();
  bindStratum();
  bindPool();
}

export function show() {
  chart.draw();
  startSyncPoll();
  pollMining();
}
