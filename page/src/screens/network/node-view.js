// What the network node screen shows for a node_status answer, and the reachability verdict. Pure,
// so the tables run under node as well.
import { fmtUptime } from '../../lib/format.js';

const MODE_TEXT = { 'public-archival': 'Archival · public', 'public-pruned': 'Public', local: 'Local (mining)' };

/** The texts and dots of one node tick; a failed call passes nothing and reads as a stopped node. */
export function nodeView(status) {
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
  const dot = synced ? 'g' : 'a';
  const uptime = fmtUptime(status.uptimeSecs);
  if (!mode.startsWith('public')) {
    return {
      ...view, state: 'Running (local, for mining)', dot, uptime,
      detail: 'Node is running locally for mining. Start a public node here to also help decentralize.',
    };
  }
  const detail = typeof status.detail === 'string' ? status.detail : '';
  return {
    ...view,
    state: synced ? 'Synced' : detail ? `Syncing · ${detail}` : 'Syncing…',
    dot, uptime,
    detail: 'Your node is public and helping the network.',
  };
}

/** Reachability from the machine's LAN and public addresses (the public one empty when unknown). */
export function reachVerdict(lanIp, publicIp) {
  if (!publicIp) return 'unknown';
  return publicIp === lanIp ? 'Public IP · reachable' : 'Behind NAT · forward 22111';
}
