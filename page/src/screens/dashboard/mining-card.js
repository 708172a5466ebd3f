// The dashboard's mining card for a mining_status answer: which miners run, each with its own rate.
// Pure, so it runs under node as well.
import { rateText } from '../../lib/format.js';

export const IDLE_DETAIL = 'Solo or pool. kHeavyHash.';

/** { text, dot, detail }. `hashrate` is the bridge's figure while it runs, else the solo miner's. */
export function miningCard(st) {
  const parts = [];
  const figure = (text) => rateText(text) || 'running';
  if (st.miner === true) parts.push(`Solo miner ${st.stratum === true ? 'running' : figure(st.hashrate)}`);
  if (st.stratum === true) parts.push(`ASIC stratum ${figure(st.hashrate)}`);
  if (st.pool === true) parts.push(`Pool engine ${figure(st.poolHashrate)}`);
  if (!parts.length) return { text: 'Off', dot: 'r', detail: IDLE_DETAIL };
  return { text: 'Active', dot: 'g', detail: parts.join(' · ') };
}
