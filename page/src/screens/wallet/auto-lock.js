// The open wallet locks itself after a time without use that the user chooses (never, 5, 15 or 60
// minutes; 15 unless chosen). A hidden window takes no input, so it locks after the same time hidden.
import { ACCT, onAccountChange } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { AUTO_LOCK_KEY } from '../../lib/storage-keys.js';
import { lock } from './unlock.js';

const CHOICES = [0, 5, 15, 60];
const DEFAULT_MINUTES = 15;
const MINUTE_MS = 60000;
// What counts as use: the user's own input. A pointer move counts only when the pointer really moved
// on the screen: a window passing under a resting pointer sends moves at the same place.
const INPUT_EVENTS = ['pointerdown', 'keydown', 'wheel', 'touchstart'];

let lastUse = Date.now();
let timer = null;
let pointerAt = null;

function minutes() {
  const stored = Number(localStorage.getItem(AUTO_LOCK_KEY));
  return localStorage.getItem(AUTO_LOCK_KEY) !== null && CHOICES.includes(stored) ? stored : DEFAULT_MINUTES;
}

/** Locks when the chosen time has passed since the last use; otherwise waits for the rest of it. */
function check() {
  clearTimeout(timer);
  timer = null;
  const limit = minutes() * MINUTE_MS;
  if (!ACCT || !limit) return;
  const idle = Date.now() - lastUse;
  if (idle < limit) {
    timer = setTimeout(check, limit - idle);
    return;
  }
  lock();
  toast(`Wallet locked after ${minutes()} minutes without use.`);
}

export function bindAutoLock() {
  const select = $('w-autolock');
  select.value = String(minutes());
  select.addEventListener('change', () => {
    localStorage.setItem(AUTO_LOCK_KEY, select.value);
    check();
  });
  const used = () => (lastUse = Date.now());
  const listen = { capture: true, passive: true };
  for (const type of INPUT_EVENTS) document.addEventListener(type, used, listen);
  document.addEventListener('pointermove', (e) => {
    const at = `${e.screenX},${e.screenY}`;
    if (at !== pointerAt) used();
    pointerAt = at;
  }, listen);
  // Timers of a hidden page may run late: the time is checked again the moment it shows.
  document.addEventListener('visibilitychange', () => document.visibilityState === 'visible' && check());
  onAccountChange((acct) => {
    if (acct && !timer) {
      lastUse = Date.now();
      check();
    }
  });
}
