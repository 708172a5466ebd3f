// The dashboard's network node card for a node_status answer. Pure, so it runs under node as well.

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
