// Repeating status polls. Low-level: imports nothing, so any screen can keep its polls here.

/** How much slower the polls tick while the window is hidden (minimised): a dead child is still
 *  noticed, the app costs less while nobody looks. */
export const HIDDEN_SLOWDOWN = 4;
/** A poll whose ticks saw nothing new CALM_AFTER times in a row ticks once in CALM_SLOWDOWN periods,
 *  until a tick sees a change or the poll is started again (opening its screen, a start or a stop). */
export const CALM_AFTER = 3;
export const CALM_SLOWDOWN = 2;

// Polls of one period share one timer, a beat: their ticks come due together, so the window wakes, asks
// the host and paints once per period instead of once per poll. periodMs -> { timer, polls: Set }
const beats = new Map();

function beatOf(periodMs) {
  let beat = beats.get(periodMs);
  if (!beat) {
    beat = { timer: undefined, polls: new Set() };
    beats.set(periodMs, beat);
  }
  return beat;
}

/** (Re)starts the beat's timer: its next beat comes one period from now, for every poll on it. */
function rephase(periodMs) {
  const beat = beatOf(periodMs);
  clearInterval(beat.timer);
  beat.timer = setInterval(() => {
    for (const poll of beat.polls) poll.timed();
  }, periodMs);
}

/**
 * A poll of `tick` (an async function) every `periodMs`. start() ticks at once, together with every
 * other poll of the same period (they stay in step), and then on every period. Only one tick is in
 * flight at a time: a period that comes due while the host has not answered the last call is skipped,
 * so a slow host never gets a queue of calls behind it; a start() during a tick runs its tick as soon
 * as that one has finished. A tick that resolves to false saw nothing new (see CALM_AFTER).
 */
export function makePoll(tick, periodMs) {
  let running = false;
  let again = false;
  let skipped = 0;
  let unchanged = 0;
  const beat = beatOf(periodMs);
  const self = {
    /** A timed tick runs once in HIDDEN_SLOWDOWN periods while the window is hidden, once in
     *  CALM_SLOWDOWN while the poll is calm. */
    timed() {
      const every = globalThis.document?.hidden ? HIDDEN_SLOWDOWN : unchanged >= CALM_AFTER ? CALM_SLOWDOWN : 1;
      if (++skipped < every) return;
      skipped = 0;
      run();
    },
    /** A tick now with the beat's other polls (one in flight already is answer enough). */
    inStep() {
      skipped = 0;
      run();
    },
  };
  async function run() {
    if (running) return;
    running = true;
    try {
      unchanged = (await tick()) === false ? unchanged + 1 : 0;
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
  /** One tick now, or right after the tick in flight; the timer goes on as it was. */
  function tickNow() {
    if (running) again = true;
    else run();
  }
  function arm() {
    const first = !beat.polls.size;
    beat.polls.add(self);
    if (first) rephase(periodMs);
  }
  function stop() {
    beat.polls.delete(self);
    if (!beat.polls.size) clearInterval(beat.timer);
  }
  return {
    start() {
      beat.polls.add(self);
      for (const poll of beat.polls) if (poll !== self) poll.inStep();
      skipped = 0;
      unchanged = 0;
      tickNow();
      rephase(periodMs);
    },
    /** Joins the beat without a tick now: the first tick comes at the next beat, at most one period later. */
    arm,
    /** Leaves the beat; a tick in flight ends on its own. */
    stop,
    tickNow,
  };
}
