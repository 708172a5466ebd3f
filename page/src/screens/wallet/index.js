// The wallet screen: its three states (states.js), the stored wallets, the setup, unlock and backup
// flows on top of the account scan (state/scan.js), the open view's balance, receive, send and history
// cards, and the auto-lock.
import { toast } from '../../lib/dom.js';
import { dribToTvo } from '../../lib/format.js';
import { notifyPayment } from '../../lib/notify.js';
import { keepBalanceCurrent } from '../../state/live-balance.js';
import { onReceived } from '../../state/scan.js';
import { bindAutoLock } from './auto-lock.js';
import { bindBackup } from './backup.js';
import { bindBalance } from './balance.js';
import { bindConsolidate } from './consolidate.js';
import { bindHistory, firstHistoryPage } from './history.js';
import { bindReceive } from './receive.js';
import { bindSend } from './send.js';
import { bindSetup } from './setup.js';
import { bindStates, renderWallet } from './states.js';
import { bindStoredWallets } from './stored-wallets.js';
import { bindUnlock } from './unlock.js';

export { renderWallet };

export function bind() {
  bindStoredWallets();
  bindStates();
  bindSetup();
  bindUnlock();
  bindBackup();
  bindBalance();
  bindReceive();
  bindSend();
  bindConsolidate();
  bindHistory();
  bindAutoLock();
  keepBalanceCurrent();
  // A payment found by a refresh is said in the app and, where the user allows them, by the desktop;
  // the history shows it.
  onReceived((drib) => {
    toast(`Received ${dribToTvo(drib)} TVO`);
    notifyPayment(`${dribToTvo(drib)} TVO`);
    firstHistoryPage();
  });
}

// Shown again: the receive card is painted again, as its canvas may have been cleared meanwhile.
export function show() {
  renderWallet();
}
