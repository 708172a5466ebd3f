// A card's notice that a child did not start or stopped on its own, with "Show log" to read the end
// of that child's log in the window. Used by the mining screen (and any screen that runs children).
import { logTail } from '../host/commands.js';

/**
 * notice = logNotice(container, role): fills `container` (an empty element, hidden while nothing is
 * to be said) for the log of `role` (one of host/roles.js).
 *   notice.report(text): shows the text and the "Show log" button (a newly shown notice has its log closed)
 *   notice.clear(): hides the notice and any log shown
 */
export function logNotice(container, role) {
  container.classList.add('lognote');
  container.hidden = true;
  const message = document.createElement('span');
  const button = document.createElement('button');
  button.className = 'ghost';
  button.textContent = 'Show log';
  const log = document.createElement('pre');
  log.className = 'log';
  log.hidden = true;
  // Focusable, so that the keyboard can scroll a log longer than its box.
  log.tabIndex = 0;
  log.setAttribute('aria-label', `${role} log`);
  container.append(message, button, log);

  button.addEventListener('click', async () => {
    log.hidden = false;
    log.textContent = 'Reading the log…';
    try {
      const text = await logTail(role);
      log.textContent = text || 'The log is empty.';
    } catch (e) {
      log.textContent = `Could not read the log: ${e}`;
    }
    log.scrollTop = log.scrollHeight; // the newest lines matter most
  });

  return {
    report(text) {
      message.textContent = text;
      if (container.hidden) log.hidden = true; // a notice already shown keeps a log the user opened
      container.hidden = false;
    },
    clear() {
      container.hidden = true;
      log.hidden = true;
    },
  };
}

/** Shows a running child's newest log lines in `pre` (hidden when there are none); written only when
 *  they changed, since every poll passes them again. */
export function showLines(pre, lines) {
  const list = Array.isArray(lines) ? lines.filter((line) => typeof line === 'string') : [];
  const text = list.join('\n');
  if (pre.hidden !== !list.length) pre.hidden = !list.length;
  if (pre.textContent !== text) pre.textContent = text;
}
