// The open wallet's balance kept current without a click: a refresh every LIVE_REFRESH_MS while a
// wallet is open, every LIVE_REFRESH_HIDDEN_MS while the window is hidden, one at a time (the poll
// skips a period while a refresh is still out, and refreshBalance joins one already running).
import { makePoll } from '../lib/poll.js';
import { onAccountChange } from './account.js';
import { refreshBalance } from './scan.js';

export const LIVE_REFRESH_MS = 30000;
export const LIVE_REFRESH_HIDDEN_MS = 120000;

const poll = makePoll(() => refreshBalance(), LIVE_REFRESH_MS);
const period = () => (document.hidden ? LIVE_REFRESH_HIDDEN_MS : LIVE_REFRESH_MS);
let open = null;

/** Starts following the open account and the window's visibility, once, at start-up. */
export function keepBalanceCurrent() {
  onAccountChange((acct) => {
    if (acct === open) return;
    open = acct;
    // The opening flow reads the balance itself: the first timed refresh comes one period later.
    if (acct) poll.arm(period());
    else poll.stop();
  });
  document.addEventListener('visibilitychange', () => {
    if (!open) return;
    if (document.hidden) poll.arm(LIVE_REFRESH_HIDDEN_MS);
    else poll.start(); // back in view: current at once, then on the shorter period
  });
}
