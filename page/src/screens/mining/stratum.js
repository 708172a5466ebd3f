// The Solo · ASIC card: the built-in stratum bridge and the endpoints to point rigs at.
import { isDesktop } from '../../host/bridge.js';
import { lanAddresses, lanIp, startStratum, stopStratum } from '../../host/commands.js';
import { STRATUM_ROLE } from '../../host/roles.js';
import { $, toast } from '../../lib/dom.js';
import { requireWallet } from '../../state/account.js';
import { childNoticeIn, nodeEnsure } from '../../state/children.js';
import { startRole, stopRole } from './roles.js';
import { firewallRule, stratumAddresses, stratumEndpoint } from './views.js';

const STRATUM_PORT = 5555; // fixed in the bridge configuration the host writes

async function stratumStart() {
  if (!isDesktop) return toast('The ASIC stratum server needs the desktop app.', 'err');
  if (!requireWallet()) return;
  await nodeEnsure();
  await startRole(STRATUM_ROLE, startStratum, 'Stratum error', 'ASIC stratum running. Point your rigs at it once synced.', {}, async () => {
    let addresses = [];
    try {
      addresses = stratumAddresses(await lanAddresses(), await lanIp());
    } catch {
      // shown as no address to point rigs at
    }
    showEndpoints(addresses);
  });
}

/** The bridge's endpoints on the machine's private addresses: the first to copy, any others listed,
 *  and a firewall rule for the first one's network; none says why rigs cannot reach it. */
function showEndpoints([first, ...others]) {
  const endpoint = (address) => stratumEndpoint(address, STRATUM_PORT);
  $('m-stratum-url').textContent = first ? endpoint(first) : '';
  $('m-stratum-reach').hidden = !first;
  $('m-stratum-others').hidden = !others.length;
  $('m-stratum-others').textContent = others.length ? `This machine's other LAN addresses: ${others.map(endpoint).join(', ')}` : '';
  $('m-stratum-rule').textContent = first ? firewallRule(first, STRATUM_PORT, navigator.userAgent) : '';
  $('m-stratum-rule').hidden = !first;
  $('m-stratum-rule-intro').textContent = first ? ', for example:' : ' that allows only your local network.';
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
  if (await stopRole(STRATUM_ROLE, stopStratum, 'Stratum stopped.')) $('m-stratum-box').hidden = true;
}

export function bindStratum() {
  childNoticeIn($('m-asic-log'), STRATUM_ROLE);
  $('m-asic-start').addEventListener('click', stratumStart);
  $('m-asic-stop').addEventListener('click', stratumStop);
  $('m-stratum-copy').addEventListener('click', copyEndpoint);
}
