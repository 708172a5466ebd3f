// The page's answer to the host's question before the window closes while children run (offered to
// the host by host/quit-question.js): its words and the dialog that asks it.
import { askFirst } from './modal.js';
import { theRole } from './role-names.js';

/** "the node, the solo miner and the pool engine" for ["node", "miner", "pool"]. */
export function runningText(roles) {
  const names = roles.map((role) => theRole(role));
  return names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names.at(-1)}` : names.join('');
}

/**
 * Asks whether to quit while `roles` run; true to quit and stop them, false to keep running. It comes
 * before any other question: a question left open (a send review, a password) is cancelled, so the close
 * button is never held up by it.
 */
export async function askQuit(roles) {
  const text = `Still running: ${runningText(roles)}. Quitting stops ${roles.length > 1 ? 'them' : 'it'}.`;
  const answer = await askFirst({ title: 'Quit TALVO?', text, ok: 'Quit and stop them', cancel: 'Keep running' });
  return answer === true;
}
