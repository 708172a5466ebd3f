// Desktop notifications: a block found, a child stopped for good, a payment received by the open
// wallet, Earn paused. The user chooses once (the dashboard asks, the Mining screen's setting changes
// it); nothing is sent before that. A notification holds fixed texts and figures only: text that looks
// like a key, a recovery phrase or a password is never sent. The desktop shows notifications on its
// lock screen and keeps them in its history, so amounts are left out unless the user asks for them.
import { signal } from './signal.js';
import { NOTIFY_AMOUNTS_KEY, NOTIFY_KEY } from './storage-keys.js';

const choiceChange = signal();

/** 'on', 'off', or null while the user has not chosen. */
export function notifyChoice() {
  const choice = localStorage.getItem(NOTIFY_KEY);
  return choice === 'on' || choice === 'off' ? choice : null;
}

/** fn(choice) after every change of the choice; gives its off. */
export const onNotifyChoice = choiceChange.on;

/** Stores the user's choice; turning them on asks the window for permission (the host grants the app's origin). */
export async function setNotify(on) {
  localStorage.setItem(NOTIFY_KEY, on ? 'on' : 'off');
  choiceChange.emit(notifyChoice());
  if (on && typeof Notification !== 'undefined' && Notification.permission === 'default') {
    try {
      await Notification.requestPermission();
    } catch {
      // refused: notify() then sends nothing
    }
  }
}

/** Whether text holds something secret-shaped: a long run of hex or base58 (a key), or twelve or more
 *  short lowercase words in a row (a recovery phrase). */
export function looksSecret(text) {
  return /[0-9a-fA-F]{40,}|[1-9A-HJ-NP-Za-km-z]{40,}/.test(text) || /(?:\b[a-z]{3,8}\b[ \t]+){11,}\b[a-z]{3,8}\b/.test(text);
}

/** Sends a notification when the user chose them and the window allows them; true when sent. */
export function notify(title, body) {
  if (notifyChoice() !== 'on' || typeof Notification === 'undefined' || Notification.permission !== 'granted') return false;
  if (looksSecret(`${title}\n${body}`)) return false;
  // One per title: a newer one replaces the last of its kind.
  new Notification(title, { body, tag: title });
  return true;
}

/** Whether notifications name amounts; off unless the user turned it on. */
export const notifyAmounts = () => localStorage.getItem(NOTIFY_AMOUNTS_KEY) === 'on';

export function setNotifyAmounts(on) {
  localStorage.setItem(NOTIFY_AMOUNTS_KEY, on ? 'on' : 'off');
}

/** For the wallet: a payment the open wallet received. `amount` is the shown amount with its unit. */
export const notifyPayment = (amount) =>
  notify('Payment received', notifyAmounts() ? `${amount} arrived in your wallet.` : 'A payment arrived in your wallet.');

/** For Earn: the worker paused because its model runner fails. */
export const notifyEarnPaused = () =>
  notify('Earn paused', 'The model runner fails, so no tasks are taken. TALVO tries it again every 30 s.');
