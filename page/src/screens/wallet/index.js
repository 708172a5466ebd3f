// The wallet screen: its three states and flows (flows.js) on top of the account scan (scan.js).
import { bindFlows } from './flows.js';

export { renderWallet } from './flows.js';

export function bind() {
  bindFlows();
}

export function show() {}
