// The wallet screen's buttons and links: a click that leaves the address fragment alone, and a button
// that stands for its job while the job runs (import, unlock, rescan).
import { $ } from '../../lib/dom.js';

/** Runs fn() on a click of control `id`; the links among them must not touch the address fragment. */
export function onClick(id, fn) {
  $(id).addEventListener('click', (e) => {
    e.preventDefault();
    fn();
  });
}

/** Runs `job` with `button` disabled and relabelled; the button comes back whatever happens. */
export async function withBusyButton(button, busyText, job) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = busyText;
  try {
    return await job((text) => (button.textContent = text));
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}
