// Controller entry: binds the page once the markup is complete and opens the first screen.
import './wallet.js'; // the wallet library loads with the controller
import { refreshNetwork } from './dashboard.js';
import { bindEarn, restoreEarnSwitch } from './earn.js';
import { bindMining, restorePoolCfg, setMineMode } from './mining.js';
import { $, SCREENS, isDesktop, tab } from './shell.js';
import { bindWallet, renderWallet } from './wallet-screen.js';

const APP_VERSION = '2.3.0';
const NETWORK_REFRESH_MS = 15000;

function wire() {
  for (const screen of SCREENS) $(`nav-${screen}`).addEventListener('click', () => tab(screen));
  bindWallet();
  bindMining();
  bindEarn();
  restorePoolCfg();
  restoreEarnSwitch();
  if (!isDesktop) for (const card of document.querySelectorAll('.desktop-only')) card.classList.add('dimmed');
  $('app-ver').textContent = APP_VERSION;
  setInterval(refreshNetwork, NETWORK_REFRESH_MS);
}

wire();
setMineMode('solo');
renderWallet();
// The fragment names the first screen only when it is exactly a screen name.
const first = location.hash.slice(1);
tab(SCREENS.includes(first) ? first : 'dash');
