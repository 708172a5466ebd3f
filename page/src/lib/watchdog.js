// The watchdog: a child the user started that ends without a stop is started again after a back-off,
// unless it ended too often lately; then it stays stopped and says why. No toolkit, no host: the
// clock, the relaunch and the log's last line come in as parameters, so tests drive it with a fake
// clock instead of sleeping.

export const RESTART_DELAYS_MS = [10_000, 30_000, 60_000, 300_000];
export const GIVE_UP_ENDS = 5;
export const GIVE_UP_WINDOW_MS = 10 * 60_000;

/**
 * What follows an unexpected end at `now`, `ends` holding the earlier ones' times: { giveUp: true }
 * once GIVE_UP_ENDS ends (this one included) fall within GIVE_UP_WINDOW_MS, else { delayMs }, the
 * longer the more ends the window holds. `recent` is the ends still inside the window, this one last.
 */
export function afterEnd(ends, now) {
  const recent = [...ends.filter((t) => now - t < GIVE_UP_WINDOW_MS), now];
  if (recent.length >= GIVE_UP_ENDS) return { giveUp: true, recent };
  return { delayMs: RESTART_DELAYS_MS[Math.min(recent.length, RESTART_DELAYS_MS.length) - 1], recent };
}

/**
 * Phases of a role: idle (never started, or stopped on purpose), running (started by the user and
 * seen or believed running), restarting (ended by itself, a relaunch is due at restartAt), crashed
 * (ended by itself while restarting is off), gaveUp (ended too often), failed (did not start).
 */
const blank = () => ({ phase: 'idle', restarts: 0, lastEndAt: null, restartAt: null, reason: '', ends: [] });

/**
 * createWatchdog({ clock: { now, setTimeout, clearTimeout }, enabled(): bool,
 *                  lastLine(role, exit): Promise<string> (why it ended, from how it exited and its log),
 *                  onChange(role, state) })
 * The caller reports what it does and sees; the watchdog keeps each role's state and relaunches.
 */
export function createWatchdog({ clock, enabled, lastLine, onChange }) {
  const roles = new Map();
  const entry = (role) => {
    if (!roles.has(role)) roles.set(role, { ...blank(), timer: null, relaunch: null, generation: 0, since: 0 });
    return roles.get(role);
  };
  const publish = (role) => onChange(role, stateOf(role));
  const cancel = (e) => {
    if (e.timer !== null) clock.clearTimeout(e.timer);
    e.timer = null;
    e.generation += 1; // a relaunch or a log read under way no longer speaks for this role
  };
  function stateOf(role) {
    const { phase, restarts, lastEndAt, restartAt, reason } = entry(role);
    return { phase, restarts, lastEndAt, restartAt, reason };
  }

  async function ended(role, cause, exit = '') {
    const e = entry(role);
    cancel(e);
    const generation = e.generation;
    const now = clock.now();
    e.lastEndAt = now;
    const next = afterEnd(e.ends, now);
    e.ends = next.recent;
    let line = cause ?? '';
    if (!line) {
      try {
        line = await lastLine(role, exit);
      } catch {
        line = exit;
      }
    }
    if (generation !== e.generation) return; // stopped or started again meanwhile
    e.reason = line;
    if (!enabled()) {
      e.phase = 'crashed';
    } else if (next.giveUp) {
      e.phase = 'gaveUp';
    } else {
      e.phase = 'restarting';
      e.restartAt = now + next.delayMs;
      e.timer = clock.setTimeout(() => relaunch(role), next.delayMs);
    }
    publish(role);
  }

  async function relaunch(role) {
    const e = entry(role);
    e.timer = null;
    const generation = e.generation;
    e.phase = 'running'; // a poll during the relaunch must not count a second end
    e.restartAt = null;
    e.since = clock.now();
    let failure = null;
    try {
      await e.relaunch();
    } catch (err) {
      failure = typeof err === 'string' ? err : err?.message ?? String(err);
    }
    if (generation !== e.generation) return;
    if (failure !== null) return ended(role, failure);
    e.restarts += 1;
    publish(role);
  }

  return {
    /** The user started `role`; relaunch() starts it again the same way. A fresh start forgets old ends. */
    started(role, relaunchFn) {
      const e = entry(role);
      cancel(e);
      Object.assign(e, blank(), { phase: 'running', relaunch: relaunchFn, since: clock.now() });
      publish(role);
    },
    /** Stopped on purpose (Stop, a planned restart): never restarted, nothing to report. */
    stopped(role) {
      const e = entry(role);
      cancel(e);
      Object.assign(e, blank());
      publish(role);
    },
    /** The user's start failed: reported, never retried. */
    failed(role, reason) {
      const e = entry(role);
      cancel(e);
      Object.assign(e, blank(), { phase: 'failed', reason });
      publish(role);
    },
    /** A status reading asked for at `askedAt`: a role believed running and found stopped ended by
     *  itself, unless the reading was asked for before the role's last start; `exit` says how it
     *  ended ("killed by signal 9 (SIGKILL)"), when the reading knows. */
    seen(role, running, askedAt = clock.now(), exit = '') {
      const e = entry(role);
      if (!running && e.phase === 'running' && askedAt >= e.since) ended(role, null, exit);
    },
    /** Restarting switched off: a pending relaunch becomes a plain crash. */
    disable() {
      for (const [role, e] of roles) {
        if (e.phase !== 'restarting') continue;
        cancel(e);
        e.phase = 'crashed';
        e.restartAt = null;
        publish(role);
      }
    },
    state: stateOf,
  };
}
