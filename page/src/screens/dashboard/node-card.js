// The dashboard's node cards for a node_status answer and the watchdog's state of the node. Pure, so
// it runs under node as well.
import { childNotice, downText } from '../../lib/child-view.js';
import { NODE_ROLE } from '../../host/roles.js';

/** The node card while the node is down by itself (the mining card's words): { text, dot, detail },
 *  or null while it is not. `status` is the last node_status answer, `state` the watchdog's. */
export function nodeDownCard(status, state, now) {
  const text = status?.running === true ? null : downText(state, now);
  if (!text) return null;
  return { text, dot: state.phase === 'restarting' ? 'a' : 'r', detail: childNotice(NODE_ROLE, state, now) };
}

/** { text, dot } of the card; a failed call passes nothing and reads as a stopped node. */
export function networkNodeCard(status) {
  if (status?.running !== true) return { text: 'Off', dot: 'r' };
  const mode = typeof status.mode === 'string' ? status.mode : '';
  if (!mode.startsWith('public')) return { text: 'Local', dot: 'a' };
  return status.synced === true ? { text: 'Public · synced', dot: 'g' } : { text: 'Public · syncing', dot: 'a' };
}

export const NODE_OFF_DETAIL = 'Wallet runs on the public network. Start mining to run a full node.';

/** The node card's detail line in the window for a node_status answer (null: no answer). */
export function nodeDetail(status) {
  if (status?.running !== true) return NODE_OFF_DETAIL;
  const mode = typeof status.mode === 'string' ? status.mode : '';
  return mode.startsWith('public')
    ? 'A public full node runs on this machine (Network screen).'
    : 'A full node runs on this machine for mining.';
}
