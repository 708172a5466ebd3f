// Element lookup, toasts and status dots. Used by the router and every screen; imports nothing.

export const $ = (id) => document.getElementById(id);

const TOAST_MS = 3600;
let toastTimer;

/** Shows a message at the bottom of the window; kind "ok" (default) or "err". */
export function toast(message, kind = 'ok') {
  const el = $('toast');
  // Errors interrupt a screen reader; other news waits until it is done speaking.
  el.setAttribute('role', kind === 'err' ? 'alert' : 'status');
  el.setAttribute('aria-live', kind === 'err' ? 'assertive' : 'polite');
  el.textContent = message;
  el.className = `toast show ${kind === 'err' ? 'err' : 'ok'}`;
  // Every toast gets its full display time: an older toast's timer must not cut a newer one short.
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    el.className = 'toast';
  }, TOAST_MS);
}

/**
 * Browser mode: a card that needs the host says so in a note under its title; its fields are disabled and
 * its start and stop buttons marked disabled (they stay focusable and still answer why they cannot act).
 */
export function markDesktopOnly(card) {
  const note = document.createElement('p');
  note.className = 'only-note';
  note.textContent = 'Desktop app only: in a browser this card cannot start or stop anything.';
  card.querySelector('.k').after(note);
  for (const field of card.querySelectorAll('input, select, textarea')) field.disabled = true;
  for (const button of card.querySelectorAll(':scope > .row > button')) button.setAttribute('aria-disabled', 'true');
}

/**
 * Sets the text of element `id` only when it differs: the polls write the same figures again and again,
 * and every write makes the window lay out and paint anew.
 */
export function setText(id, text) {
  const el = $(id);
  if (el.textContent !== text) el.textContent = text;
}

/** Makes an element a status dot of colour "g", "a" or "r" (written only when it changes); an unknown id is ignored. */
export function setDot(id, colour) {
  const el = $(id);
  if (el && el.className !== `dot ${colour}`) el.className = `dot ${colour}`;
}
