// The dashboard's mining card for a mining_status answer and the watchdog's states: which miners
// run, each with its own rate, and which ended by themselves. Pure, so it runs under node as well.
import { downText } from '../../lib/child-view.js';
import { rateText } from '../../lib/format.js';

export const IDLE_DETAIL = 'Solo or pool. kHeavyHash.';

const NAMES = { miner: 'Solo miner', stratum: 'ASIC stratum', pool: 'Pool engine' };

/**
 * { text, dot, detail }. `hashrate` is the bridge's figure while it runs, else the solo miner's.
 * children(role) gives the watchdog's state of a role; a role that does not run is never active.
 */
export function miningCard(st, children, now) {
  const parts = [];
  const down = [];
  const figure = (text) => rateText(text) || 'running';
  const rates = {
    miner: st.stratum === true ? 'running' : figure(st.hashrate),
    stratum: figure(st.hashrate),
    pool: st.poolLink === 'connected' ? figure(st.poolHashrate) : 'connecting to the pool',
  };
  for (const role of ['miner', 'stratum', 'pool']) {
    if (st[role] === true) {
      parts.push(`${NAMES[role]} ${rates[role]}`);
      continue;
    }
    const text = downText(children(role), now);
    if (text) down.push({ role, text });
  }
  const downDetail = down.map(({ role, text }) => `${NAMES[role]}: ${text}`);
  if (parts.length) return { text: 'Active', dot: down.length ? 'a' : 'g', detail: [...parts, ...downDetail].join(' · ') };
  if (down.length) {
    const restarting = down.find(({ text }) => text.startsWith('Restarting'));
    return { text: (restarting ?? down[0]).text, dot: restarting ? 'a' : 'r', detail: downDetail.join(' · ') };
  }
  return { text: 'Off', dot: 'r', detail: IDLE_DETAIL };
}
