// What a card and the dashboard say about a child the page started, for the watchdog's state of its
// role. Pure, so the tables run under node as well.
import { theRole } from './role-names.js';
import { GIVE_UP_ENDS, GIVE_UP_WINDOW_MS } from './watchdog.js';

const seconds = (ms) => Math.max(0, Math.ceil(ms / 1000));
const clockTime = (t) => new Date(t).toLocaleTimeString('en-GB');
const withReason = (text, reason) => (reason ? `${text}: ${reason}` : `${text}.`);

// A line that tells of a problem: the tools' level tags ("[WRN]", "[ERR]") and the words other
// makers' programs use. An info line (a hash rate) says nothing about why a program ended.
const PROBLEM_LINE = /\b(WRN|ERR|FTL|CRIT|warn(ing)?|err(or)?|fatal|panic|fail(s|ed|ure)?|killed|abort(ed)?|denied|refused|cannot|unable|damaged|corrupt(ed)?)\b/i;
const REASON_MAX_CHARS = 200;

/** Why a child ended, as far as its log's tail says: its last warning or error line, shortened; the
 *  empty text when the tail holds none. */
export function reasonLine(logTail) {
  const line = String(logTail).split('\n').map((l) => l.trim()).findLast((l) => PROBLEM_LINE.test(l)) ?? '';
  return line.length > REASON_MAX_CHARS ? `${line.slice(0, REASON_MAX_CHARS)}…` : line;
}

/** Why a child ended: how it exited and, when its log tells of a problem, that line. */
export const endReason = (exit, line) => [exit, line].filter(Boolean).join(' — ');

/** "Restarting in 30 s" / "Stopped: crashed" while a role is down by itself, else null. */
export function downText(state, now) {
  if (state.phase === 'restarting') return `Restarting in ${seconds(state.restartAt - now)} s`;
  if (state.phase === 'crashed' || state.phase === 'gaveUp') return 'Stopped: crashed';
  return null;
}

/** The card's notice for `role` (null: nothing to say); every one of them offers the role's log. */
export function childNotice(role, state, now) {
  const name = theRole(role, { capital: true });
  switch (state.phase) {
    case 'failed':
      return `${name} did not start.`;
    case 'restarting':
      return `${name} stopped by itself${state.reason ? ` (${state.reason})` : ''}. ${downText(state, now)}.`;
    case 'crashed':
      return withReason(`${name} stopped by itself and is not restarted`, state.reason);
    case 'gaveUp':
      return withReason(`${name} stopped after ${GIVE_UP_ENDS} crashes in ${GIVE_UP_WINDOW_MS / 60_000} minutes`, state.reason);
    case 'running':
      if (!state.restarts) return null;
      return `Restarted ${state.restarts} ${state.restarts === 1 ? 'time' : 'times'}; it last stopped by itself at ${clockTime(state.lastEndAt)}.`;
    default:
      return null;
  }
}
