// The open wallet's balance kept current without a click: a refresh every LIVE_REFRESH_MS while a
// wallet is open (the poll slows down while the window is hidden), one at a time (the poll skips a
// period while a refresh is still out, and refreshBalance joins one already running).
import { makePoll } from '../lib/poll.js';
import { onAccountChange } from './account.js';
import { refreshBalance } from './scan.js';

export const LIVE_REFRESH_MS = 30000;

const poll = makePoll(() => refreshBalance(), LIVE_REFRESH_MS);
let open = null;

/** Starts following the open account and the window's visibility, once, at start-up. */
export function keepBalanceCurrent() {
  onAccountChange((acct) => {
    if (acct === open) return;
    open = acct;
    // The opening flow reads the balance itself: the first timed refresh comes one period later.
    if (acct) poll.arm();
    else poll.stop();
  });
  // Back in view: current at once, not after the rest of a hidden window's longer wait.
  document.addEventListener('visibilitychange', () => open && !document.hidden && poll.start());
}
