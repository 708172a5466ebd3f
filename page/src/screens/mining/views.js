// What the mining screen writes for a mining_status answer, apart from the page. Pure, so the tables
// run under node as well.
import { downText } from '../../lib/child-view.js';
import { fmtUptime, rateText } from '../../lib/format.js';

/**
 * The pool engine card. running: the engine runs; child: the watchdog's state of the pool role; rate:
 * the host's poolHashrate; since/now: when it was first seen running, in ms.
 */
export function poolView({ running, child, rate, since, now }) {
  if (running) {
    return {
      state: 'Running', dot: 'g',
      speed: rateText(rate) || 'no reading yet',
      uptime: fmtUptime((now - since) / 1000),
    };
  }
  const down = downText(child, now);
  const state = child.phase === 'failed' ? 'Failed' : down ?? 'Stopped';
  return { state, dot: child.phase === 'restarting' ? 'a' : 'r', speed: '-', uptime: '-' };
}

/** The stratum endpoint for each of the machine's LAN addresses, `preferred` (the host's lan_ip) first. */
export function stratumEndpoints(addresses, preferred, port) {
  const ordered = addresses.includes(preferred) ? [preferred, ...addresses.filter((a) => a !== preferred)] : addresses;
  return ordered.map((address) => `stratum+tcp://${address}:${port}`);
}

const ENGINE_FILES = { lolminer: 'lolMiner', bzminer: 'bzminer', srbminer: 'SRBMiner-MULTI', custom: 'your-miner' };

/** An example engine path for the platform the page runs on (the user agent tells Windows apart). */
export function enginePathHint(engine, userAgent) {
  const file = ENGINE_FILES[engine] ?? ENGINE_FILES.custom;
  return /Windows/.test(userAgent) ? `e.g. C:\\miners\\${file}.exe` : `e.g. /opt/miners/${file}`;
}
