// The resume record: the roles this page started that still run, and how each was started, kept in
// local storage across a quit for resume on launch.
import { RUNNING_KEY } from '../lib/storage-keys.js';

/** The roles this page started that still run, each with how to start it again: { role: how }. What
 *  resume on launch starts; never holds a password the user did not choose to keep. */
export function runningRecord() {
  try {
    const record = JSON.parse(localStorage.getItem(RUNNING_KEY));
    return record !== null && typeof record === 'object' && !Array.isArray(record) ? record : {};
  } catch {
    return {};
  }
}

/** The record as the last session left it, cleared for this one: what ran at the last quit, nothing
 *  older (a role the page never saw stop would otherwise stay in it across sessions). */
export function takeLastRun() {
  const record = runningRecord();
  localStorage.removeItem(RUNNING_KEY);
  return record;
}

/** Keeps how `role` was started (undefined: forgets it). */
export function recordRunning(role, how) {
  const all = runningRecord();
  if (how === undefined) delete all[role];
  else all[role] = how;
  localStorage.setItem(RUNNING_KEY, JSON.stringify(all));
}
