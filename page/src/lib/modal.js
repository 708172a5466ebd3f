// The page's own question dialog (#modal in the markup), in place of the browser's confirm and
// prompt. One question at a time: an ask made while another is open waits for it to close, except one
// asked first (the quit question), which cancels the open one and comes before every waiting one.
import { $ } from './dom.js';

const waiting = []; // [{ question, resolve }], next first
let current = null; // the open question's close(value)
let currentQuestion = null;

function next() {
  if (current || !waiting.length) return;
  const { question, resolve } = waiting.shift();
  currentQuestion = question;
  current = open(question, (value) => {
    current = null;
    currentQuestion = null;
    resolve(value);
    next();
  });
}

/**
 * Answers every question that holds the open wallet's data (asked with `holdsAccount`) as cancelled,
 * the open one and those waiting: a locked wallet leaves no review or phrase on screen.
 */
export function cancelAccountQuestions() {
  for (let i = waiting.length - 1; i >= 0; i--) {
    if (waiting[i].question.holdsAccount) waiting.splice(i, 1)[0].resolve(null);
  }
  if (currentQuestion?.holdsAccount) current(null);
}

/**
 * Asks a question; resolves to true (confirmed) or, with `input`, the typed text; null when cancelled.
 * input: 'password' or 'text' for a field to type in, absent for a yes-or-no question.
 * Enter confirms, Esc cancels; focus stays inside while it is open and then goes back where it was.
 * deliberate: for a question that spends money. Focus starts on the text, not on a button; only a
 * fresh press on the OK button itself confirms, never Enter elsewhere nor a key held or repeated
 * from before the question opened.
 * holdsAccount: the question shows or asks for the open wallet's data; a lock cancels it.
 */
export function ask({ title, text, input, ok = 'OK', cancel = 'Cancel', deliberate = false, holdsAccount = false }) {
  return new Promise((resolve) => {
    waiting.push({ question: { title, text, input, ok, cancel, deliberate, holdsAccount }, resolve });
    next();
  });
}

/**
 * Asks at once, ahead of every other question: an open one is answered as cancelled (its asker sees
 * null, as if the user had pressed Cancel), waiting ones come after this one. Same answers as ask().
 */
export function askFirst({ title, text, input, ok = 'OK', cancel = 'Cancel' }) {
  return new Promise((resolve) => {
    waiting.unshift({ question: { title, text, input, ok, cancel, deliberate: false }, resolve });
    if (current) current(null);
    else next();
  });
}

// Shows the question in the dialog; gives the function that closes it with an answer, which `done` then gets.
function open({ title, text, input, ok, cancel, deliberate }, done) {
  const dialog = $('modal');
  const textBox = $('modal-text');
  const okButton = $('modal-ok');
  const cancelButton = $('modal-cancel');
  const before = document.activeElement;
  $('modal-title').textContent = title;
  textBox.textContent = text;
  okButton.textContent = ok;
  cancelButton.textContent = cancel;
  let field = null;
  if (input) {
    // The field exists only while it is asked for, so no typed password stays in the page.
    field = document.createElement('input');
    field.id = 'modal-input';
    field.type = input === 'password' ? 'password' : 'text';
    // A spell checker may send what it reads to a service: never a password.
    field.autocomplete = 'off';
    field.spellcheck = false;
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('aria-labelledby', 'modal-text');
    okButton.parentElement.before(field);
  }

  const controller = new AbortController();
  const { signal } = controller;
  const close = (value) => {
    if (signal.aborted) return;
    controller.abort();
    dialog.close();
    field?.remove();
    textBox.removeAttribute('tabindex');
    before?.focus?.();
    done(value);
  };
  const accept = () => close(field ? field.value : true);
  const focusable = () => [field, cancelButton, okButton].filter(Boolean);

  okButton.addEventListener('click', accept, { signal });
  cancelButton.addEventListener('click', () => close(null), { signal });
  // Esc on a modal dialog fires "cancel"; the dialog must not close behind the promise's back.
  dialog.addEventListener('cancel', (e) => {
    e.preventDefault();
    close(null);
  }, { signal });
  // Keys pressed since the question opened: a key already down when it opened is not an answer.
  const pressed = new Set();
  dialog.addEventListener('keyup', (e) => {
    if (deliberate && !pressed.delete(e.key)) e.preventDefault(); // a button takes Space on its release
  }, { signal });
  dialog.addEventListener('keydown', (e) => {
    const fresh = !e.repeat && !pressed.has(e.key);
    pressed.add(e.key);
    if (deliberate && !fresh && e.key !== 'Escape') {
      e.preventDefault();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      close(null);
    } else if (e.key === 'Enter' && e.target !== cancelButton) {
      e.preventDefault();
      if (!deliberate || e.target === okButton) accept();
    } else if (e.key === 'Tab') {
      // Tab and Shift+Tab cycle through the dialog's own controls only.
      e.preventDefault();
      const items = focusable();
      const at = items.indexOf(document.activeElement);
      const to = at < 0 ? 0 : (at + (e.shiftKey ? items.length - 1 : 1)) % items.length;
      items[to].focus();
    }
  }, { signal });

  dialog.showModal();
  if (deliberate) textBox.tabIndex = -1; // focusable by the script only, so Tab still goes to the buttons
  (field ?? (deliberate ? textBox : okButton)).focus();
  return close;
}
