// Recent transactions of the main address, one page of HIST_PAGE at a time. Everything the
// explorer sends is shown as plain text.
import { ACCT } from '../../state/account.js';
import { $ } from '../../lib/dom.js';
import { dribToTvo, short } from '../../lib/format.js';
import { HIST_PAGE, getHistory } from '../../../wallet/wallet.js';

let histOffset = 0;
let latestLoad = 0;

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

const timeText = (ms) => {
  const date = new Date(Number(ms));
  return ms && Number.isFinite(date.getTime()) ? date.toLocaleString() : '';
};

/** One row: shortened id linking to the explorer, direction and time, signed amount. */
function txRow(tx, own) {
  const id = String(tx.transaction_id ?? tx.transactionId ?? '');
  let net = 0n;
  for (const o of tx.outputs) if (own.has(o.script_public_key_address)) net += o.amount;
  for (const i of tx.inputs) if (own.has(i.previous_outpoint_address)) net -= i.previous_outpoint_amount;
  const received = net >= 0n;

  const link = el('a', 'mono', short(id, 14));
  link.href = `${PROFILE.explorerWeb}/txs/${encodeURIComponent(id)}`;
  link.target = '_blank';
  link.rel = 'noopener';
  const left = el('div');
  left.append(link, el('div', 'faint', `${received ? 'Received' : 'Sent'} · ${timeText(tx.block_time)}`));
  const amount = `${received ? '+' : '−'}${dribToTvo(received ? net : -net)} TVO`;
  const row = el('div', 'txrow');
  row.append(left, el('div', `txamt ${received ? 'in' : 'out'}`, amount));
  return row;
}

/** Loads and shows the history page at the current offset. */
export async function refreshHistory() {
  const acct = ACCT;
  if (!acct) return;
  const load = ++latestLoad;
  const offset = histOffset;
  const box = $('w-history');
  box.replaceChildren(el('div', 'muted', 'Loading…'));
  const page = await getHistory(acct.primaryAddr, offset);
  // A later load (paging, another account) owns the card now.
  if (load !== latestLoad || ACCT !== acct) return;
  if (!page?.length) {
    box.replaceChildren(el('div', 'muted', `No transactions${offset > 0 ? ' on this page.' : ' on the main address.'}`));
    $('w-histnav').hidden = offset === 0;
    $('w-hprev').disabled = offset === 0;
    $('w-hnext').disabled = true;
    return;
  }
  const own = new Set([acct.primaryAddr, ...acct.keys.map((k) => k.addr)]);
  box.replaceChildren(...page.map((tx) => txRow(tx, own)));
  $('w-histnav').hidden = false;
  $('w-hprev').disabled = offset === 0;
  $('w-hnext').disabled = page.length < HIST_PAGE;
  $('w-hpage').textContent = `page ${offset / HIST_PAGE + 1}`;
}

/** Back to the newest page (wallet shown, Refresh pressed). */
export function firstHistoryPage() {
  histOffset = 0;
  return refreshHistory();
}

export function bindHistory() {
  $('w-hprev').addEventListener('click', () => {
    if (histOffset > 0) {
      histOffset -= HIST_PAGE;
      refreshHistory();
    }
  });
  $('w-hnext').addEventListener('click', () => {
    histOffset += HIST_PAGE;
    refreshHistory();
  });
}
