// The balance card: the total, the address count and what can be sent, as each balance refresh goes.
import { $ } from '../../lib/dom.js';
import { dribToTvo } from '../../lib/format.js';
import { onBalance } from '../../state/scan.js';
import { FEE_DRIB } from '../../../wallet/wallet.js';

function showBalance(acct) {
  $('w-bal').textContent = dribToTvo(acct.total);
  $('w-addrcount').textContent = acct.type === 'hd' ? `${acct.funded.length} funded of ${acct.keys.length} scanned` : 'single address';
  $('w-avail').textContent = acct.total > FEE_DRIB ? `available: ${dribToTvo(acct.total - FEE_DRIB)} TVO` : '';
}

export function bindBalance() {
  onBalance((state, acct) => {
    if (state === 'read') showBalance(acct);
    else $('w-bal').textContent = state === 'reading' ? '…' : 'offline';
  });
}
