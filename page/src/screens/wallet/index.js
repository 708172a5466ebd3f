// The wallet screen: its three states and flows (flows.js) on top of the account scan
// (state/scan.js), the open view's balance, receive, send and history cards, and the auto-lock.
import { bindAutoLock } from './auto-lock.js';
import { bindBalance } from './balance.js';
import { bindFlows } from './flows.js';
import { bindHistory } from './history.js';
import { bindReceive } from './receive.js';
import { bindSend } from './send.js';

import { renderWallet } from './flows.js';

export { renderWallet };

export function bind() {
  bindFlows();
  bindBalance();
  bindReceive();
  bindSend();
  bindHistory();
  bindAutoLock();
}

// Shown again: the receive card is painted again, as its canvas may have been cleared meanwhile.
export function show() {
  renderWallet();
}
