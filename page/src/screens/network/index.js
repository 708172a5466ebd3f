// The network node screen: the node type, start and stop of the public node, and the node, peer
// and reachability polls. Its node readings also go to the network node listeners (the dashboard).
import { isDesktop } from '../../host/bridge.js';
import { diskFreeGb, lanIp, nodePeers, publicIp, startNetworkNode, stopNode } from '../../host/commands.js';
import { NODE_ROLE } from '../../host/roles.js';
import { timeChart } from '../../lib/chart.js';
import { $, setDot, toast } from '../../lib/dom.js';
import { showLines } from '../../lib/log-view.js';
import { fmtDiskGb } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import { makePoll } from '../../lib/poll.js';
import { showSyncProgress } from '../../lib/sync-progress.js';
import { childNoticeIn, plannedStop, startChild, stopChild } from '../../state/children.js';
import { readNetworkNode } from '../../state/node.js';
import { nodeView, reachText, reachVerdict } from './node-view.js';

const NODE_TICK_MS = 4000;
const PEER_TICK_MS = 15000;
/** Pause between stopping a node of another mode and starting the wanted one: the old node frees its ports. */
const MODE_SWITCH_PAUSE_MS = 900;
const ARCHIVAL_MIN_GB = 600;
const PEER_HISTORY_MS = 30 * 60 * 1000;

let nnMode = 'pruned';
let nnDiskGb; // last free-space reading in GB, absent until the first one
let peerChart;
// The reachability verdict of the last probe; it speaks of port 22111, so it shows only while a
// public node (the one listening there) runs.
let reach = null;
let nodePublic = false;
let peers = null; // the last peer count, null while unknown

const showReach = () => {
  $('nn-reach').textContent = nodePublic && reach ? reachText(reach, peers) : '-';
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function nnSetMode(mode) {
  nnMode = mode;
  for (const m of ['pruned', 'archival']) {
    $(`nn-seg-${m}`).classList.toggle('on', m === mode);
    $(`nn-seg-${m}`).setAttribute('aria-pressed', String(m === mode));
    $(`nn-desc-${m}`).hidden = m !== mode;
  }
  if (mode === 'archival') nnCheckDisk();
}

export async function nnCheckDisk() {
  if (!isDesktop) return;
  try {
    nnDiskGb = Number(await diskFreeGb());
    $('nn-disk').textContent = fmtDiskGb(nnDiskGb);
  } catch {
    // the warning keeps its last text
  }
}

export async function nnStart() {
  if (!isDesktop) {
    toast('Running a node needs the desktop app.', 'err');
    return;
  }
  const archival = nnMode === 'archival';
  const gb = nnDiskGb ?? 0;
  if (archival && gb > 0 && gb < ARCHIVAL_MIN_GB) {
    const question = `Archival needs about 600 GB free and this drive has about ${Math.round(gb)} GB. Start anyway?`;
    if (!(await ask({ title: 'Start an archival node?', text: question, ok: 'Start anyway', cancel: 'Cancel' }))) return;
  }
  const wanted = archival ? 'public-archival' : 'public-pruned';
  try {
    const status = await readNetworkNode();
    if (status?.running === true && status.mode !== wanted) {
      if (status.mode === 'local' && !(await askRestartMiningNode())) return;
      plannedStop(NODE_ROLE); // a planned restart: not an end to report or to restart
      await stopNode();
      await sleep(MODE_SWITCH_PAUSE_MS);
    }
    await startChild(NODE_ROLE, () => startNetworkNode(archival), { mode: wanted });
  } catch (err) {
    toast(`Node error: ${err}`, 'err');
    return;
  }
  toast(archival ? 'Archival node starting. The full sync will take a while.' : 'Public node starting.');
  nnPollStart();
}

/** The mining node runs: switching it to a public one restarts it, and mining waits meanwhile. */
const askRestartMiningNode = () => ask({
  title: 'Restart the mining node?',
  text: 'The node that mining uses runs now. Starting a public node restarts it as one: mining pauses while it starts again.',
  ok: 'Restart as public node',
  cancel: 'Cancel',
});

export async function nnStop() {
  if (!isDesktop) return;
  try {
    await stopChild(NODE_ROLE, stopNode);
  } catch (err) {
    toast(String(err), 'err');
    return;
  }
  toast('Node stopped.');
  nodePoll.tickNow();
}

/** One node tick: the screen and its sync bar. */
export async function nnTick() {
  if (!isDesktop) return;
  const status = await readNetworkNode();
  const view = nodeView(status, peers);
  $('nn-state').textContent = view.state;
  setDot('nn-dot', view.dot);
  $('nn-uptime').textContent = view.uptime;
  $('nn-detail').textContent = view.detail;
  $('nn-mode').textContent = view.mode;
  showSyncProgress('nn-sync-bar', status);
  showLines($('nn-lines'), status?.running === true ? status.lines : []);
  nodePublic = status?.running === true && String(status.mode).startsWith('public');
  showReach();
  // A public node without peers is read again at the node's pace, so that the first peers show soon.
  if (nodePublic && peers === 0) peerPoll.tickNow();
}

export async function nnPeersTick() {
  if (!isDesktop) return;
  try {
    peers = Number(await nodePeers());
    $('nn-peers').textContent = String(peers);
    peerChart.add(peers);
  } catch {
    peers = null;
    $('nn-peers').textContent = '-'; // and no sample: a gap in the chart
  }
  showReach();
}

export async function nnReach() {
  if (!isDesktop) return;
  try {
    const lan = await lanIp();
    const pub = await publicIp();
    reach = reachVerdict(lan, pub);
    showReach();
  } catch {
    // the verdict keeps its text
  }
}

const nodePoll = makePoll(nnTick, NODE_TICK_MS);
const peerPoll = makePoll(nnPeersTick, PEER_TICK_MS);

/** (Re)starts the node and peer polls with an immediate tick each, and probes reachability once. */
export function nnPollStart() {
  if (!isDesktop) return;
  nodePoll.start();
  peerPoll.start();
  nnReach();
}

export function bind() {
  peerChart = timeChart($('nn-peer-chart'), { spanMs: PEER_HISTORY_MS, label: 'Peers', whole: true });
  childNoticeIn($('nn-node-log'), NODE_ROLE);
  $('nn-seg-pruned').addEventListener('click', () => nnSetMode('pruned'));
  $('nn-seg-archival').addEventListener('click', () => nnSetMode('archival'));
  $('nn-start').addEventListener('click', nnStart);
  $('nn-stop').addEventListener('click', nnStop);
}

export function show() {
  peerChart.draw(); // drawn at its size now that the screen is visible
  nnPollStart();
}
