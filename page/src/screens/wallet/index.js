// The wallet screen: which of its three blocks shows, and its plain view controls.
import { ACCT } from '../../account.js';
import { $ } from '../../dom.js';
import { KEYSTORE_KEY } from '../../storage-keys.js';
import { bindHistory } from './history.js';
import { bindReceive } from './receive.js';

/** Open view with an account, unlock form with a stored keystore, else the setup form. */
export function renderWallet() {
  const state = ACCT ? 'view' : localStorage.getItem(KEYSTORE_KEY) !== null ? 'unlock' : 'setup';
  for (const block of ['setup', 'unlock', 'view']) $(`w-${block}`).hidden = block !== state;
}

export function bind() {
  bindReceive();
  bindHistory();
  $('w-show-import').addEventListener('click', (e) => {
    e.preventDefault(); // a link, but it must not touch the address fragment
    $('w-import-card').hidden = !$('w-import-card').hidden;
  });
  // Each show-password switch names the fields it unmasks in data-for.
  for (const box of document.querySelectorAll('.pw-tog')) {
    box.addEventListener('change', () => {
      for (const id of box.dataset.for.split(' ')) $(id).type = box.checked ? 'text' : 'password';
    });
  }
}

export function show() {}
