// The balance card: the total, the address count, what can be sent now and what is still maturing,
// as each balance refresh goes; Refresh and "Rescan addresses".
import { ACCT, onAccountChange } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { asOfText, dribToTvo } from '../../lib/format.js';
import { onBalance, refreshBalance, scanAccount } from '../../state/scan.js';
import { FEE_DRIB, splitCoins } from '../../../wallet/wallet.js';
import { fetchCoins } from './coins.js';
import { offerConsolidation } from './consolidate.js';
import { onClick, withBusyButton } from './controls.js';
import { firstHistoryPage } from './history.js';
import { maturingText } from './review.js';

let latestSplit = 0;
let shownFor = null; // the account whose coins the two lines describe

// The coins behind the total, split by the coin selection's own rule: change from a send is not
// spendable until it matures, so "available" counts only what a send can use, and the rest is
// named beside it.
async function showSpendable(acct) {
  const load = ++latestSplit;
  let split = { spendable: [], maturing: [], spendableDrib: 0n, maturingDrib: 0n };
  if (acct.total > 0n) split = await fetchCoins(acct).then(({ daa, coins }) => splitCoins(coins, daa), () => null);
  if (load !== latestSplit || ACCT !== acct) return;
  shownFor = acct;
  $('w-avail').textContent = split && split.spendableDrib > FEE_DRIB ? `available: ${dribToTvo(split.spendableDrib - FEE_DRIB)} TVO` : '';
  $('w-maturing').textContent = split?.maturingDrib > 0n ? `maturing: ${maturingText(split)}` : '';
  if (split) offerConsolidation(acct, split);
}

function showBalance(acct) {
  $('w-bal').textContent = dribToTvo(acct.total);
  $('w-addrcount').textContent = acct.type === 'hd' ? `${acct.funded.length} of ${acct.keys.length} known addresses hold funds` : 'single address';
  return showSpendable(acct);
}

/** The balance figure while it cannot be read: the last one read, said to be of that time, or "offline" when none was read yet. */
const staleBalance = (acct) =>
  acct.readAt ? { figure: dribToTvo(acct.total), age: `${asOfText(acct.readAt)}, explorer unreachable` } : { figure: 'offline', age: '' };

/** "Rescan addresses": discovery again, the whole gap-limit scan, for funds sent to addresses further out. */
export function rescan() {
  const button = $('w-rescan-btn');
  if (button.disabled || ACCT?.type !== 'hd') return;
  return withBusyButton(button, 'Checking addresses…', async (setLabel) => {
    const scan = scanAccount(setLabel);
    if (await refreshBalance(scan)) toast(`Rescan done: ${ACCT.funded.length} address(es) hold funds.`);
    else if (ACCT) toast('Rescan stopped: the explorer could not be reached. Try again later.', 'err');
  });
}

export function bindBalance() {
  onClick('w-refresh-btn', () => {
    refreshBalance();
    firstHistoryPage();
  });
  onClick('w-rescan-btn', rescan);
  // A closed wallet's account, keys and phrase included, must not stay in memory.
  onAccountChange((acct) => {
    if (!acct) shownFor = null;
  });
  onBalance((state, acct) => {
    if (state === 'read') {
      $('w-bal-age').textContent = '';
      showBalance(acct);
    } else if (state === 'offline') {
      const { figure, age } = staleBalance(acct);
      $('w-bal').textContent = figure;
      $('w-bal-age').textContent = age;
    } else if (!acct.readAt) $('w-bal').textContent = '…'; // a figure already shown stays while it is read again
    // Another wallet's figures must not stand beside this one's balance while it is read.
    if (state === 'reading' && acct !== shownFor) $('w-avail').textContent = $('w-maturing').textContent = '';
  });
}
