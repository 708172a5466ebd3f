// The block notice: a desktop notification when the solo miner or the bridge finds a block.
import { notify } from '../lib/notify.js';
import { onMiningStatus } from './mining.js';

// The newest block seen accepted and the bridge's block count, to tell a found block from one seen
// before (the first reading only sets them).
let blocksSeen = null;

/** Tells the user of a block their miners found, from a mining_status answer. */
function noticeBlocks(status) {
  const now = { solo: typeof status.lastBlock === 'string' ? status.lastBlock : '', bridge: Number(status.blocks) || 0 };
  if (blocksSeen && ((now.solo && now.solo !== blocksSeen.solo) || now.bridge > blocksSeen.bridge)) {
    notify('Block found', 'Your miner found a block. Its reward matures in your wallet.');
  }
  blocksSeen = now;
}

/** Follows the mining status poll for found blocks; call once, at start. */
export function noticeFoundBlocks() {
  onMiningStatus(noticeBlocks);
}
