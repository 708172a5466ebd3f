// The mining screen: the Solo and Pool views, the node card, the mining figures with their hash rate
// history and the watchdog's setting. Each role's card lives in its own module.
import { timeChart } from '../../lib/chart.js';
import { $, setText } from '../../lib/dom.js';
import { fmtHash, parseHashRate } from '../../lib/format.js';
import { notifyChoice, onNotifyChoice, setNotify } from '../../lib/notify.js';
import { showNodeCard } from '../../lib/sync-progress.js';
import { childNoticeIn, miningSettings, setAutoRestart, storeMiningSettings } from '../../state/children.js';
import { onMiningStatus, pollMining } from '../../state/mining.js';
import { onNodeStatus, startSyncPoll } from '../../state/node.js';
import { onResumeNotes } from '../../state/resume.js';
import { bindPool } from './pool.js';
import { bindSolo } from './solo.js';
import { bindStratum } from './stratum.js';

export { restorePoolCfg } from './pool.js';

const HISTORY_MS = 30 * 60 * 1000;

let chart; // hash rate history, made by bind()

export function setMineMode(mode) {
  for (const m of ['solo', 'pool']) {
    $(`m-${m}`).hidden = m !== mode;
    $(`mode-${m}`).classList.toggle('on', m === mode);
    $(`mode-${m}`).setAttribute('aria-pressed', String(m === mode));
  }
  if (mode === 'solo') chart?.draw(); // a hidden canvas has no size to draw at
}

/** The Solo view's figures and chart: the solo miner and the bridge (the host's hashrate is theirs, never the engine's). */
function showFigures(st) {
  setText('m-hashrate', st.hashrate || '0 H/s');
  // Workers are the bridge's rigs: the count means nothing while the bridge does not run.
  setText('m-workers', st.stratum === true ? String(st.workers ?? 0) : '-');
  setText('m-blocks', String(st.blocks ?? 0));
  const active = st.miner === true || st.stratum === true;
  chart.add(active ? parseHashRate(st.hashrate) ?? NaN : 0);
}

export function bind() {
  chart = timeChart($('m-chart'), { spanMs: HISTORY_MS, format: fmtHash, label: 'Hashrate' });
  onNodeStatus((status) => showNodeCard({ label: 'm-sync', dot: 'm-sync-dot', bar: 'm-sync-bar' }, status));
  childNoticeIn($('m-node-log'), 'node');
  onMiningStatus(showFigures);
  $('mode-solo').addEventListener('click', () => setMineMode('solo'));
  $('mode-pool').addEventListener('click', () => setMineMode('pool'));
  $('m-autorestart').checked = miningSettings().autoRestart;
  $('m-autorestart').addEventListener('change', () => setAutoRestart($('m-autorestart').checked));
  const showNotifySetting = () => {
    $('m-notify').checked = notifyChoice() === 'on';
  };
  showNotifySetting();
  onNotifyChoice(showNotifySetting);
  $('m-notify').addEventListener('change', () => setNotify($('m-notify').checked));
  $('m-resume').checked = miningSettings().resume;
  $('m-resume').addEventListener('change', () => storeMiningSettings({ resume: $('m-resume').checked }));
  onResumeNotes((notes) => {
    $('m-resume-note').hidden = !notes.length;
    $('m-resume-note').textContent = notes.join(' ');
  });
  bindSolo();
  bindStratum();
  bindPool();
}

export function show() {
  chart.draw();
  startSyncPoll();
  pollMining();
}
