// What the mining screen writes for a mining_status answer, apart from the page. Pure, so the tables
// run under node as well.
import { downText } from '../../lib/child-view.js';
import { fmtUptime, rateText } from '../../lib/format.js';

/**
 * The pool engine card. running: the engine runs; child: the watchdog's state of the pool role; link,
 * error, accepted, rejected: the host's poolLink, poolError, poolAccepted, poolRejected; rate: its
 * poolHashrate; since/now: when it was first seen running, in ms. "Running" with a speed only while the
 * engine's log says it reached the pool.
 */
export function poolView({ running, child, link, error, accepted, rejected, rate, since, now }) {
  const shares = Number.isInteger(accepted) ? `${accepted} accepted · ${Number.isInteger(rejected) ? rejected : '-'} rejected` : '-';
  if (running) {
    const uptime = fmtUptime((now - since) / 1000);
    if (link === 'connected') return { state: 'Running', dot: 'g', speed: rateText(rate) || 'no reading yet', uptime, shares };
    const state = link === 'error' && error ? error : 'Connecting to the pool…';
    return { state, dot: 'a', speed: '-', uptime, shares };
  }
  const down = downText(child, now);
  const state = child.phase === 'failed' ? 'Failed' : down ?? 'Stopped';
  return { state, dot: child.phase === 'restarting' ? 'a' : 'r', speed: '-', uptime: '-', shares: '-' };
}

/** Whether `address` is a dotted IPv4 address in a private range (10/8, 172.16/12, 192.168/16). */
export function isPrivateIPv4(address) {
  const parts = String(address).split('.');
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255)) return false;
  const [a, b] = parts.map(Number);
  return a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);
}

/** The private addresses among the machine's LAN addresses, `preferred` (the host's lan_ip) first:
 *  the ones to point rigs at. A public address is never offered, though the bridge listens there too. */
export function stratumAddresses(addresses, preferred) {
  const ordered = addresses.includes(preferred) ? [preferred, ...addresses.filter((a) => a !== preferred)] : addresses;
  return ordered.filter(isPrivateIPv4);
}

export const stratumEndpoint = (address, port) => `stratum+tcp://${address}:${port}`;

/**
 * An example firewall rule that lets only the network of `address` (its /24) reach the bridge's port,
 * for the platform the page runs on.
 */
export function firewallRule(address, port, userAgent) {
  const subnet = `${address.split('.').slice(0, 3).join('.')}.0/24`;
  if (/Windows/.test(userAgent)) {
    return `New-NetFirewallRule -DisplayName "TALVO stratum" -Direction Inbound -Protocol TCP -LocalPort ${port} -RemoteAddress ${subnet} -Action Allow`;
  }
  return `sudo ufw allow from ${subnet} to any port ${port} proto tcp && sudo ufw deny ${port}/tcp`;
}

const ENGINE_FILES = { lolminer: 'lolMiner', bzminer: 'bzminer', srbminer: 'SRBMiner-MULTI', custom: 'your-miner' };

/** An example engine path for the platform the page runs on (the user agent tells Windows apart). */
export function enginePathHint(engine, userAgent) {
  const file = ENGINE_FILES[engine] ?? ENGINE_FILES.custom;
  return /Windows/.test(userAgent) ? `e.g. C:\\miners\\${file}.exe` : `e.g. /opt/miners/${file}`;
}
