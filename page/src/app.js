// Controller entry: hands the router its screens, binds the page once the markup is complete and
// opens the first screen.
import { isDesktop } from './host/bridge.js';
import { $, markDesktopOnly } from './lib/dom.js';
import { offerQuitQuestion } from './host/quit-question.js';
import { askQuit } from './lib/quit-question.js';
import { SCREENS, setScreens, tab } from './router.js';
import * as dash from './screens/dashboard/index.js';
import * as earn from './screens/earn/index.js';
import * as mining from './screens/mining/index.js';
import * as network from './screens/network/index.js';
import * as wallet from './screens/wallet/index.js';
import { noticeFoundBlocks } from './state/block-notice.js';
import { resumeOnLaunch } from './state/resume.js';
// The version is written once, in package.json; the bundle takes that field alone.
import { version as APP_VERSION } from '../../package.json';

setScreens({ dash, wallet, mining, network, earn });

function wire() {
  for (const screen of SCREENS) $(`nav-${screen}`).addEventListener('click', () => tab(screen));
  for (const screen of [dash, wallet, mining, network, earn]) screen.bind();
  mining.restorePoolCfg();
  earn.restoreEarnSwitch();
  if (!isDesktop) for (const card of document.querySelectorAll('.desktop-only')) markDesktopOnly(card);
  $('app-ver').textContent = APP_VERSION;
  dash.armNetworkRefresh();
  noticeFoundBlocks();
  offerQuitQuestion(askQuit);
}

wire();
mining.showSoloView();
wallet.renderWallet();
// The fragment names the first screen only when it is exactly a screen name.
const first = location.hash.slice(1);
tab(SCREENS.includes(first) ? first : 'dash');
resumeOnLaunch();
