// Start and stop of a mining role from its card: the shared child watcher learns of each, the user
// gets a toast, and the status poll shows the change at once.
import { isDesktop } from '../../host/bridge.js';
import { toast } from '../../lib/dom.js';
import { startChild, stopChild } from '../../state/children.js';
import { pollMining } from '../../state/mining.js';

export const errorText = (e) => (typeof e === 'string' ? e : e?.message ?? String(e));

/** Starts `role` by start(); true when it started. A failure toasts `errorPrefix` and the reason.
 *  `how` is kept for resume on launch while the role runs; started() fills the card before the toast. */
export async function startRole(role, start, errorPrefix, message, how, started) {
  try {
    await startChild(role, start, how);
  } catch (e) {
    toast(`${errorPrefix}: ${errorText(e)}`, 'err');
    pollMining();
    return false;
  }
  await started?.();
  toast(message);
  pollMining();
  return true;
}

/** Stops `role` on purpose by stop(); true when the host stopped it. */
export async function stopRole(role, stop, message) {
  if (!isDesktop) return false;
  try {
    await stopChild(role, stop);
  } catch (e) {
    toast(errorText(e), 'err');
    return false;
  }
  toast(message);
  pollMining(); // the cards show the stop at once
  return true;
}
