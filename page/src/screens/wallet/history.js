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

// Pending or confirmed, where the explorer says whether a block accepted the transaction.
const statusText = (tx) => (tx.is_accepted === true ? 'confirmed' : tx.is_accepted === false ? 'pending' : '');

/**
 * The other side of a transaction: for a payment out, the first address paid that is not the
 * wallet's own; for a payment in, the first paying address that is not. Empty when the explorer
 * names none (a coin minted to the wallet).
 */
function otherSide(tx, own, received) {
  const addrs = received ? tx.inputs.map((i) => i.previous_outpoint_address) : tx.outputs.map((o) => o.script_public_key_address);
  const other = addrs.find((addr) => addr && !own.has(addr));
  if (other) return { text: `${received ? 'from' : 'to'} ${short(String(other), 20)}`, title: String(other) };
  return !received && addrs.length ? { text: 'to your own address', title: '' } : null;
}

/** One row: shortened id linking to the explorer, direction, other side, status and time, signed amount. */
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
  const facts = [received ? 'Received' : 'Sent', statusText(tx), timeText(tx.block_time)].filter(Boolean);
  left.append(link, el('div', 'faint', facts.join(' · ')));
  const side = otherSide(tx, own, received);
  if (side) {
    const line = el('div', 'faint txside', side.text);
    if (side.title) line.title = side.title;
    left.append(line);
  }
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
  const current = () => load === latestLoad && ACCT === acct; // a later load (paging, another account) owns the card
  const box = $('w-history');
  box.replaceChildren(el('div', 'muted', 'Loading…'));
  const page = await getHistory(acct.primaryAddr, offset);
  if (!current()) return;
  $('w-hpage').textContent = `page ${offset / HIST_PAGE + 1}`;
  $('w-hprev').disabled = offset === 0;
  $('w-hnext').disabled = true;
  if (!page?.length) {
    box.replaceChildren(el('div', 'muted', `No transactions${offset > 0 ? ' on this page.' : ' on the main address.'}`));
    $('w-histnav').hidden = offset === 0;
    return;
  }
  const own = new Set([acct.primaryAddr, ...acct.keys.map((k) => k.addr)]);
  box.replaceChildren(...page.map((tx) => txRow(tx, own)));
  $('w-histnav').hidden = false;
  // A full page may be the last one: Next only once the page after it is known to hold something.
  if (page.length < HIST_PAGE) return;
  const next = await getHistory(acct.primaryAddr, offset + HIST_PAGE);
  if (current()) $('w-hnext').disabled = !next?.length;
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
