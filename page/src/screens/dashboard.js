// The dashboard: wallet card, run-mode line, and the network refresh that fills the network figures,
// the ticker and the network footer. The status cards are written by the node, mining and network
// node polls, so they stay current on every screen.
import { ACCT, onAccountChange } from '../account.js';
import { isDesktop } from '../bridge.js';
import { $, setDot } from '../dom.js';
import { dribToTvo, fmtDifficulty, fmtHash, fmtHeight, short } from '../format.js';
import { startSyncPoll } from '../node-sync.js';
import { makePoll } from '../poll.js';
import { getBlueScore, getDag, hasKeystore } from '../../wallet/wallet.js';
import { refreshBalance } from './wallet/scan.js';

export function bind() {
  onAccountChange(renderWalletCard);
}

export function show() {
  renderDash();
}

/** Wallet card from the open account: its total and shortened primary address. */
function renderWalletCard() {
  $('d-addr').textContent = ACCT ? short(ACCT.primaryAddr, 24) : hasKeystore() ? 'Locked' : 'No wallet';
  $('d-bal').textContent = ACCT?.total != null ? dribToTvo(ACCT.total) : '-';
}

/** Fills the wallet card and the mode line and starts the balance and network refreshes and the sync poll. */
export function renderDash() {
  renderWalletCard();
  $('d-mode').textContent = isDesktop ? 'Desktop · full node capable' : 'Browser · wallet only';
  if (ACCT) refreshBalance();
  refreshNetwork();
  startSyncPoll();
}
const writeAll = (ids, text) => {
  for (const id of ids) {
    const el = $(id);
    if (el) el.textContent = text;
  }
};

async function networkTick() {
  let diff;
  try {
    ({ diff } = await getDag());
  } catch {
    $('net-status').textContent = 'Network unreachable';
    setDot('net-dot', 'r');
    return;
  }
  const hashText = fmtHash(diff * 2);
  const heightText = fmtHeight(await getBlueScore());
  writeAll(['d-diff', 'tk-diff'], fmtDifficulty(diff));
  writeAll(['d-height', 'tk-height'], heightText);
  writeAll(['d-hash', 'tk-hash'], hashText);
  $('net-status').textContent = 'Connected to network';
  setDot('net-dot', 'g');
}

const NETWORK_REFRESH_MS = 15000;
const networkRefresh = makePoll(networkTick, NETWORK_REFRESH_MS);

/** Arms the network refresh for the life of the page; its first timed run comes 15 s after start. */
export const armNetworkRefresh = () => networkRefresh.arm();

/** Network figures from the explorer now (or right after the refresh in flight). */
export const refreshNetwork = () => networkRefresh.tickNow();
