// Element lookup, toasts and status dots. Used by the router and every screen; imports nothing.

export const $ = (id) => document.getElementById(id);

const TOAST_MS = 3600;
let toastTimer;

/** Shows a message at the bottom of the window; kind "ok" (default) or "err". */
export function toast(message, kind = 'ok') {
  const el = $('toast');
  el.textContent = message;
  el.className = `toast show ${kind === 'err' ? 'err' : 'ok'}`;
  // Every toast gets its full display time: an older toast's timer must not cut a newer one short.
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    el.className = 'toast';
  }, TOAST_MS);
}

/** Makes an element a status dot of colour "g", "a" or "r"; an unknown id is ignored. */
export function setDot(id, colour) {
  const el = $(id);
  if (el) el.className = `dot ${colour}`;
}
