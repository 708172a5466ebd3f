// The dashboard's mining card for a mining_status answer and the watchdog's states: which miners
// run, each with its own rate, and which ended by themselves. Pure, so it runs under node as well.
import { MINER_ROLE, MINING_ROLES, POOL_ROLE, STRATUM_ROLE } from '../../host/roles.js';
import { downText } from '../../lib/child-view.js';
import { rateText } from '../../lib/format.js';
import { roleLabel } from '../../lib/role-names.js';

export const IDLE_DETAIL = 'Solo or pool. kHeavyHash.';

/**
 * { text, dot, detail }. `hashrate` is the bridge's figure while it runs, else the solo miner's.
 * children(role) gives the watchdog's state of a role; a role that does not run is never active.
 */
export function miningCard(st, children, now) {
  const parts = [];
  const down = [];
  const figure = (text) => rateText(text) || 'running';
  const rates = {
    [MINER_ROLE]: st[STRATUM_ROLE] === true ? 'running' : figure(st.hashrate),
    [STRATUM_ROLE]: figure(st.hashrate),
    [POOL_ROLE]: st.poolLink === 'connected' ? figure(st.poolHashrate) : 'connecting to the pool',
  };
  for (const role of MINING_ROLES) {
    if (st[role] === true) {
      parts.push(`${roleLabel(role)} ${rates[role]}`);
      continue;
    }
    const state = children(role);
    const text = downText(state, now);
    if (text) down.push({ role, text, restarting: state.phase === 'restarting' });
  }
  const downDetail = down.map(({ role, text }) => `${roleLabel(role)}: ${text}`);
  if (parts.length) return { text: 'Active', dot: down.length ? 'a' : 'g', detail: [...parts, ...downDetail].join(' · ') };
  if (down.length) {
    const restarting = down.find((role) => role.restarting);
    return { text: (restarting ?? down[0]).text, dot: restarting ? 'a' : 'r', detail: downDetail.join(' · ') };
  }
  return { text: 'Off', dot: 'r', detail: IDLE_DETAIL };
}
