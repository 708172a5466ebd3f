// Repeating status polls. Low-level: imports nothing, so any screen can keep its polls here.

/** How much slower the polls tick while the window is hidden (minimised): a dead child is still
 *  noticed, the app costs less while nobody looks. */
export const HIDDEN_SLOWDOWN = 4;

/**
 * A poll of `tick` (an async function) every `periodMs`. start() cancels the running timer, ticks at
 * once and then on every period. Only one tick is in flight at a time: a period that comes due while
 * the host has not answered the last call is skipped, so a slow host never gets a queue of calls
 * behind it; a start() during a tick runs its tick as soon as that one has finished.
 */
export function makePoll(tick, periodMs) {
  let timer;
  let running = false;
  let again = false;
  let skipped = 0;
  /** A timed tick while the window is hidden runs once in HIDDEN_SLOWDOWN periods. */
  function timed() {
    if (globalThis.document?.hidden && ++skipped < HIDDEN_SLOWDOWN) return;
    skipped = 0;
    run();
  }
  async function run() {
    if (running) return;
    running = true;
    try {
      await tick();
    } catch {
      // a poll never reports: the next tick tries again
    } finally {
      running = false;
    }
    if (again) {
      again = false;
      run();
    }
  }
  function arm() {
    clearInterval(timer);
    timer = setInterval(timed, periodMs);
  }
  /** One tick now, or right after the tick in flight; the timer goes on as it was. */
  function tickNow() {
    if (running) again = true;
    else run();
  }
  return {
    start() {
      tickNow();
      arm();
    },
    /** Arms the timer without a tick now: the first tick comes one period later. */
    arm,
    /** Stops the timer; a tick in flight ends on its own. */
    stop: () => clearInterval(timer),
    tickNow,
  };
}
