// The wallet screen: its three states and flows (flows.js) on top of the account scan (scan.js),
// and the open view's receive, send and history cards.
import { bindFlows } from './flows.js';
import { bindHistory } from './history.js';
import { bindReceive } from './receive.js';
import { bindSend } from './send.js';

export { renderWallet } from './flows.js';

export function bind() {
  bindFlows();
  bindReceive();
  bindSend();
  bindHistory();
}

export function show() {}
