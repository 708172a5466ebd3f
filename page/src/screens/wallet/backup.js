// The recovery phrase's backup: the new phrase shown once, revealed again behind the password, and
// checked against the user's written copy by three of its words.
import { $, toast } from '../../lib/dom.js';
import { ask } from '../../lib/modal.js';
import { hex, loadKeystore, setBackupDone } from '../../../wallet/wallet.js';
import { onClick } from './controls.js';
import { backupPending, stored } from './stored-wallets.js';

const WORDS_ASKED = 3;

// A hidden phrase box is emptied too, so no phrase stays in the page once it is out of view.
export function hideReveal(block) {
  $(block).hidden = true;
  $(`${block}-key`).textContent = '';
}

/** A phrase as numbered words in `box`, as typed but one space apart; its text is the phrase, word by word. */
export function showWords(box, phrase) {
  box.replaceChildren();
  phrase.trim().split(/\s+/).forEach((word, i) => {
    if (i) box.append(' ');
    const span = document.createElement('span');
    span.className = 'word';
    span.textContent = word;
    box.append(span);
  });
}

/** WORDS_ASKED different word numbers (1-based), at random, in rising order. */
function wordNumbers(count) {
  const picked = new Set();
  while (picked.size < WORDS_ASKED) picked.add(1 + (crypto.getRandomValues(new Uint32Array(1))[0] % count));
  return [...picked].sort((a, b) => a - b);
}

/**
 * "I have written it down" under a shown phrase (block w-reveal or w-reveal2): hides the phrase, and
 * marks the wallet's backup done, only once three of its words, asked by number, are typed right.
 */
export async function checkPhrase(block) {
  const box = $(`${block}-key`);
  const words = [...box.querySelectorAll('.word')].map((span) => span.textContent);
  const asked = wordNumbers(words.length);
  const numbers = `${asked.slice(0, -1).join(', ')} and ${asked.at(-1)}`;
  // The words on screen are hidden while the question is open: the answer must come from the copy.
  box.classList.add('veiled');
  const answer = await ask({
    title: 'Check your written phrase',
    text: `From what you wrote down, type words ${numbers} of your recovery phrase, in that order, separated by spaces.`,
    input: 'text',
    ok: 'Check',
    holdsAccount: true,
  }).finally(() => box.classList.remove('veiled'));
  if (answer === null) return;
  const typed = answer.trim().toLowerCase().split(/\s+/);
  if (typed.length !== asked.length || asked.some((n, i) => typed[i] !== words[n - 1].toLowerCase())) {
    return toast(`Those are not words ${numbers} of your phrase. Compare your copy with the words on screen and try again.`, 'err');
  }
  if (stored.openId) setBackupDone(stored.openId);
  hideReveal('w-reveal');
  hideReveal('w-reveal2');
  $('w-backup-note').hidden = true;
  toast('Recovery phrase checked. Keep your written copy safe and private.');
}

export async function backupWallet() {
  const pass = await ask({
    title: 'Reveal recovery phrase',
    text: 'Enter your password to reveal your recovery phrase / key:',
    input: 'password',
    ok: 'Reveal',
    holdsAccount: true,
  });
  if (!pass) return;
  let secret;
  try {
    secret = await loadKeystore(pass, stored.openId);
  } catch {
    return toast('Wrong password.', 'err');
  }
  const box = $('w-reveal2-key');
  if (secret.type === 'hd') showWords(box, secret.phrase);
  else box.textContent = hex(secret.key);
  $('w-reveal2-check').hidden = !(secret.type === 'hd' && backupPending());
  $('w-reveal2').hidden = false;
  toast('Revealed. Keep it secret.');
}

export function bindBackup() {
  onClick('w-backup-btn', backupWallet);
  onClick('w-reveal-done', () => checkPhrase('w-reveal'));
  onClick('w-reveal2-check', () => checkPhrase('w-reveal2'));
  onClick('w-reveal2-hide', () => hideReveal('w-reveal2'));
  onClick('w-backup-now', backupWallet);
}
