// The dashboard: the wallet, node, mining and network node cards, the run-mode line, and the network
// refresh that fills the network figures, the ticker and the network footer. The cards follow the
// account, node, mining and network node events, so they stay current on every screen.
import { isDesktop } from '../../host/bridge.js';
import { $, setDot, setText } from '../../lib/dom.js';
import { NODE_ROLE } from '../../host/roles.js';
import { notifyChoice, onNotifyChoice, setNotify } from '../../lib/notify.js';
import { asOfText, dribToTvo, fmtDifficulty, fmtHash, fmtHeight, short } from '../../lib/format.js';
import { makePoll } from '../../lib/poll.js';
import { showNodeCard } from '../../lib/sync-progress.js';
import { ACCT, onAccountChange } from '../../state/account.js';
import { childState, onChildChange } from '../../state/children.js';
import { onMiningStatus } from '../../state/mining.js';
import { onNetworkNodeStatus, onNodeStatus, startSyncPoll } from '../../state/node.js';
import { onResumeNotes } from '../../state/resume.js';
import { onBalance, refreshBalance } from '../../state/scan.js';
import { getBlueScore, getDag, hasKeystore } from '../../../wallet/wallet.js';
import { miningCard } from './mining-card.js';
import { networkNodeCard, nodeDetail, nodeDownCard } from './node-card.js';

let shownAccount = null;

export function bind() {
  onAccountChange((acct) => {
    renderWalletCard();
    // A wallet opened or closed: the network figures and the node card are brought up to date too.
    if (acct !== shownAccount) {
      shownAccount = acct;
      refreshNetwork();
      startSyncPoll();
    }
  });
  // The balance figure says how old it is while the explorer cannot be reached.
  onBalance((state, acct) => {
    if (state === 'reading') return;
    $('d-bal').textContent = state === 'read' || acct.readAt ? dribToTvo(acct.total) : 'offline';
    $('d-bal-age').textContent = state === 'offline' && acct.readAt ? asOfText(acct.readAt) : '';
  });
  let node; // the last node_status answer (null: a failed call); undefined until the first
  const showNode = () => {
    const down = nodeDownCard(node, childState(NODE_ROLE), Date.now());
    if (node === undefined && !down) return; // no reading yet
    showNodeCard({ label: 'd-sync', dot: 'd-sync-dot', bar: 'd-sync-bar' }, node);
    if (down) {
      $('d-sync').textContent = down.text;
      setDot('d-sync-dot', down.dot);
    }
    setText('d-sync-detail', down?.detail ?? nodeDetail(node));
  };
  // Both polls read the same node: the network node card follows whichever read last, so a node
  // started without the Network screen (resumed at launch) shows there too.
  const showNetworkNode = (status) => {
    const card = networkNodeCard(status);
    setText('d-nn', card.text);
    setDot('d-nn-dot', card.dot);
  };
  onNodeStatus((status) => {
    node = status;
    showNode();
    showNetworkNode(status);
  });
  onNetworkNodeStatus(showNetworkNode);
  let mining = {}; // the last mining_status answer: none yet reads as nothing running
  const showMining = () => {
    const card = miningCard(mining, childState, Date.now());
    setText('d-mining', card.text);
    setDot('d-mine-dot', card.dot);
    setText('d-mine-detail', card.detail);
  };
  onMiningStatus((st) => {
    mining = st;
    showMining();
  });
  onChildChange((role) => (role === NODE_ROLE ? showNode() : showMining()));
  // Asked once, in the window only: the answer is kept, and the Mining screen's setting changes it.
  const showNotifyQuestion = () => {
    $('d-notify').hidden = !isDesktop || notifyChoice() !== null;
  };
  showNotifyQuestion();
  onNotifyChoice(showNotifyQuestion);
  $('d-notify-on').addEventListener('click', () => setNotify(true));
  $('d-notify-off').addEventListener('click', () => setNotify(false));
  onResumeNotes((notes) => {
    $('d-resume-note').hidden = !notes.length;
    $('d-resume-note').textContent = notes.join(' ');
  });
  $('d-mode').textContent = isDesktop ? 'Desktop · full node capable' : 'Browser · wallet only';
  if (!isDesktop) {
    $('d-sync').textContent = 'Light mode';
    $('d-sync-detail').textContent = 'Wallet runs on the public network. Start mining to run a full Talvo node.';
    setDot('d-sync-dot', 'g');
  }
}

/** Fills the wallet card and starts the balance and network refreshes and the sync poll. */
export function show() {
  renderWalletCard();
  if (ACCT) refreshBalance();
  refreshNetwork();
  startSyncPoll();
}

/** Wallet card from the open account: its total and shortened primary address. */
function renderWalletCard() {
  $('d-addr').textContent = ACCT ? short(ACCT.primaryAddr, 24) : hasKeystore() ? 'Locked' : 'No wallet';
  $('d-bal').textContent = ACCT?.total != null ? dribToTvo(ACCT.total) : '-';
  if (!ACCT) $('d-bal-age').textContent = '';
}

const writeAll = (ids, text) => {
  for (const id of ids) setText(id, text);
};

async function networkTick() {
  let diff;
  try {
    ({ diff } = await getDag());
  } catch {
    setText('net-status', 'Network unreachable');
    setDot('net-dot', 'r');
    // The figures shown are the last ones read: they say so, and since when.
    setText('d-net-age', networkReadAt ? `Network figures ${asOfText(networkReadAt)}: the explorer cannot be reached.` : '');
    return;
  }
  const hashText = fmtHash(diff * 2);
  const heightText = fmtHeight(await getBlueScore());
  writeAll(['d-diff', 'tk-diff'], fmtDifficulty(diff));
  writeAll(['d-height', 'tk-height'], heightText);
  writeAll(['d-hash', 'tk-hash'], hashText);
  setText('net-status', 'Connected to network');
  setDot('net-dot', 'g');
  networkReadAt = Date.now();
  setText('d-net-age', '');
}

let networkReadAt = 0;

const NETWORK_REFRESH_MS = 15000;
const networkRefresh = makePoll(networkTick, NETWORK_REFRESH_MS);

/** Arms the network refresh for the life of the page; its first timed run comes 15 s after start. */
export const armNetworkRefresh = () => networkRefresh.arm();

/** Network figures from the explorer now (or right after the refresh in flight). */
const refreshNetwork = () => networkRefresh.tickNow();
