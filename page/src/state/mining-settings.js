// The mining settings the user chooses on the Mining screen, kept in local storage.
import { MINING_SETTINGS_KEY } from '../lib/storage-keys.js';

/** The stored mining settings: { autoRestart (on unless switched off), resume (off unless chosen) }. */
export function miningSettings() {
  let stored;
  try {
    stored = JSON.parse(localStorage.getItem(MINING_SETTINGS_KEY));
  } catch {
    stored = null; // a damaged record reads as the defaults
  }
  const settings = stored !== null && typeof stored === 'object' ? stored : {};
  return { ...settings, autoRestart: settings.autoRestart !== false, resume: settings.resume === true };
}

/** Stores `changes` over the stored settings. */
export function storeMiningSettings(changes) {
  localStorage.setItem(MINING_SETTINGS_KEY, JSON.stringify({ ...miningSettings(), ...changes }));
}
