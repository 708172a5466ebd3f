// What the network node screen shows for a node_status answer, and the reachability verdict. Pure,
// so the tables run under node as well.
import { fmtUptime } from '../../lib/format.js';

const MODE_TEXT = { 'public-archival': 'Archival · public', 'public-pruned': 'Public', local: 'Local (mining)' };

/**
 * The texts and dots of one node tick; a failed call passes nothing and reads as a stopped node.
 * peers: the last peer count (null or absent while unknown). A public node with no peer is never
 * called synced or helpful: it has nothing to be in step with and nobody to help yet.
 */
export function nodeView(status, peers = null) {
  const running = status?.running === true;
  const synced = status?.synced === true;
  const mode = typeof status?.mode === 'string' ? status.mode : '';
  const view = { mode: MODE_TEXT[mode] ?? '-' };
  if (!running) {
    return {
      ...view, state: 'Not running', dot: 'r', uptime: '-',
      detail: 'Off. Choose a node type below to start contributing.',
    };
  }
  const uptime = fmtUptime(status.uptimeSecs);
  if (!mode.startsWith('public')) {
    return {
      ...view, state: 'Running (local, for mining)', dot: synced ? 'g' : 'a', uptime,
      detail: 'Node is running locally for mining. Start a public node here to also help decentralize.',
    };
  }
  const detail = typeof status.detail === 'string' ? status.detail : '';
  if (peers === 0) {
    return {
      ...view, state: 'Waiting for peers', dot: 'a', uptime,
      detail: 'Your node is public, but no peer is connected yet: it helps the network once peers connect.',
    };
  }
  return {
    ...view,
    state: synced ? 'Synced' : detail ? `Syncing · ${detail}` : 'Syncing…',
    dot: synced ? 'g' : 'a', uptime,
    detail: peers > 0 ? 'Your node is public and helping the network.' : 'Your node is public.',
  };
}

/** Reachability from the machine's LAN and public addresses (the public one empty when unknown). */
export function reachVerdict(lanIp, publicIp) {
  if (!publicIp) return 'unknown';
  return publicIp === lanIp ? 'Public IP · reachable' : 'Behind NAT · forward 22111';
}

/** The reachability line beside a peer count (null: unknown), so that the two never disagree. The
 *  count does not say which peers came in (a router may forward the port already), so behind NAT the
 *  line says what inbound peers need rather than that there are none. */
export function reachText(verdict, peers) {
  if (verdict === 'Public IP · reachable' && peers === 0) return 'Public IP · no peers yet';
  if (verdict === 'Behind NAT · forward 22111' && peers > 0) return 'Behind NAT · inbound peers need port 22111 forwarded';
  return verdict;
}
