// The Solo · ASIC card: the built-in stratum bridge and the endpoints to point rigs at.
import { isDesktop } from '../../host/bridge.js';
import { lanAddresses, lanIp, startStratum, stopStratum } from '../../host/commands.js';
import { $, toast } from '../../lib/dom.js';
import { requireWallet } from '../../state/account.js';
import { childNoticeIn, nodeEnsure } from '../../state/children.js';
import { startRole, stopRole } from './roles.js';
import { stratumEndpoints } from './views.js';

const STRATUM_PORT = 5555; // fixed in the bridge configuration the host writes

async function stratumStart() {
  if (!isDesktop) return toast('The ASIC stratum server needs the desktop app.', 'err');
  if (!requireWallet()) return;
  await nodeEnsure();
  const ok = await startRole('stratum', startStratum, 'Stratum error', 'ASIC stratum running. Point your rigs at it once synced.');
  if (!ok) return;
  try {
    showEndpoints(stratumEndpoints(await lanAddresses(), await lanIp(), STRATUM_PORT));
  } catch (e) {
    toast(`Could not read this machine's addresses: ${e}`, 'err');
  }
}

/** The bridge's endpoints: the first to copy, any others listed; none (no LAN address) says why. */
function showEndpoints([first, ...others]) {
  $('m-stratum-url').textContent = first ?? '';
  $('m-stratum-reach').hidden = !first;
  $('m-stratum-others').hidden = !others.length;
  $('m-stratum-others').textContent = others.length ? `This machine's other LAN addresses: ${others.join(', ')}` : '';
  $('m-stratum-nolan').hidden = Boolean(first);
  $('m-stratum-box').hidden = false;
}

/** Copies the endpoint; the success toast waits for the clipboard, which may refuse. */
async function copyEndpoint() {
  try {
    await navigator.clipboard.writeText($('m-stratum-url').textContent);
  } catch {
    toast('Could not copy the endpoint. Select it and copy it by hand.', 'err');
    return;
  }
  toast('Endpoint copied.');
}

async function stratumStop() {
  if (await stopRole('stratum', stopStratum, 'Stratum stopped.')) $('m-stratum-box').hidden = true;
}

export function bindStratum() {
  childNoticeIn($('m-asic-log'), 'stratum');
  $('m-asic-start').addEventListener('click', stratumStart);
  $('m-asic-stop').addEventListener('click', stratumStop);
  $('m-stratum-copy').addEventListener('click', copyEndpoint);
}
