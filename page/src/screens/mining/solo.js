// The Solo · GPU / CPU card: the solo miner, paid to the wallet's address through the local node.
import { isDesktop } from '../../host/bridge.js';
import { startSoloMiner, stopMiner } from '../../host/commands.js';
import { MINER_ROLE } from '../../host/roles.js';
import { $, toast } from '../../lib/dom.js';
import { ACCT, requireWallet } from '../../state/account.js';
import { childNoticeIn, nodeEnsure } from '../../state/children.js';
import { readPayoutAddress } from '../../lib/payout-address.js';
import { startRole, stopRole } from './roles.js';

async function soloStart() {
  if (!isDesktop) return toast('Solo mining needs the desktop app.', 'err');
  if (!requireWallet()) return;
  const { addr: address, error } = readPayoutAddress($('m-solo-addr').value.trim() || ACCT.primaryAddr);
  if (error) return toast(error, 'err');
  await nodeEnsure();
  await startRole(MINER_ROLE, () => startSoloMiner(address), 'Miner error', 'Solo mining started. It begins once the node is synced.', { address });
}

export function bindSolo() {
  childNoticeIn($('m-gpu-log'), MINER_ROLE);
  $('m-gpu-start').addEventListener('click', soloStart);
  $('m-gpu-stop').addEventListener('click', () => stopRole(MINER_ROLE, stopMiner, 'Miner stopped.'));
}
