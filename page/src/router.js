// Screen switching. The entry module hands over the screen table, so this imports no screen.
import { $ } from './lib/dom.js';

export const SCREENS = ['dash', 'wallet', 'mining', 'network', 'earn'];

let screens = {};

/** table: screen name -> module with show(); set once at start by the entry module. */
export function setScreens(table) {
  screens = table;
}

/** Shows one screen and (re)starts its work; choosing the shown screen again restarts it too. */
export function tab(name) {
  for (const screen of SCREENS) {
    $(`tab-${screen}`).hidden = screen !== name;
    const entry = $(`nav-${screen}`);
    entry.classList.toggle('on', screen === name);
    if (screen === name) entry.setAttribute('aria-current', 'page');
    else entry.removeAttribute('aria-current');
  }
  screens[name].show();
}
