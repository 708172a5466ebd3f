// The whole account's history, one page of HIST_PAGE at a time, read from the explorer only as far
// as the pages shown need; and its export as a CSV file. Everything the explorer sends is shown as
// plain text.
import { isDesktop } from '../../host/bridge.js';
import { CHOOSER_CANCELLED, saveFile } from '../../host/commands.js';
import { ACCT, onAccountChange } from '../../state/account.js';
import { historyAddresses } from '../../state/scan.js';
import { $, toast } from '../../lib/dom.js';
import { dribToTvo, short } from '../../lib/format.js';
import { HIST_PAGE, accountView, historyCsv, historyFeed } from '../../../wallet/wallet.js';

let page = 0;
let latestLoad = 0;
let feed = null; // { acct, reader, loaded: transactions read so far, newest first }
let drawnFor = null; // the account whose rows the card shows

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

const timeText = (ms) => (ms === null ? '' : new Date(ms).toLocaleString());
const DIRECTION = { in: 'Received', out: 'Sent', self: 'Between your addresses' };

/** One row: shortened id linking to the explorer, direction, status, time, other side and fee, signed amount. */
function txRow(view) {
  const link = el('a', 'mono', short(view.id, 14));
  link.href = `${PROFILE.explorerWeb}/txs/${encodeURIComponent(view.id)}`;
  link.target = '_blank';
  link.rel = 'noopener';
  const left = el('div');
  left.append(link, el('div', 'faint', [DIRECTION[view.direction], view.status, timeText(view.time)].filter(Boolean).join(' · ')));
  const side = [
    view.counterparty && `${view.direction === 'in' ? 'from' : 'to'} ${short(view.counterparty, 20)}`,
    view.direction !== 'in' && view.fee !== null && `fee ${dribToTvo(view.fee)} TVO`,
  ].filter(Boolean).join(' · ');
  if (side) {
    const line = el('div', 'faint txside', side);
    if (view.counterparty) line.title = view.counterparty;
    left.append(line);
  }
  const sign = { in: '+', out: '−', self: '' }[view.direction];
  const row = el('div', 'txrow');
  row.append(left, el('div', `txamt ${view.direction === 'in' ? 'in' : 'out'}`, `${sign}${dribToTvo(view.amount)} TVO`));
  return row;
}

const ownOf = (acct) => new Set([acct.primaryAddr, ...acct.keys.map((k) => k.addr)]);

/** Loads what the current page needs (one entry more, to know whether a next page exists) and shows it. */
async function refreshHistory() {
  const acct = ACCT;
  if (!acct) return;
  const load = ++latestLoad;
  const current = () => load === latestLoad && ACCT === acct; // a later load (paging, another account) owns the card
  if (feed?.acct !== acct) feed = { acct, reader: historyFeed(historyAddresses(acct)), loaded: [] };
  const box = $('w-history');
  const need = (page + 1) * HIST_PAGE + 1;
  if (feed.loaded.length < need && feed.reader.more()) {
    // The newest page read again keeps its rows meanwhile: a card that shrank to one line would move
    // everything below it under the user's pointer.
    if (page > 0 || drawnFor !== acct) box.replaceChildren(el('div', 'muted', page === 0 ? 'Loading…' : 'Reading older entries…'));
    const state = feed;
    try {
      state.loaded.push(...await state.reader.take(need - state.loaded.length));
    } catch {
      if (current()) {
        box.replaceChildren(el('div', 'muted', 'The history could not be read: the explorer did not answer. Press Refresh to try again.'));
        drawnFor = null;
      }
      feed = null;
      return;
    }
  }
  if (!current()) return;
  const own = ownOf(acct);
  const rows = feed.loaded.slice(page * HIST_PAGE, (page + 1) * HIST_PAGE);
  $('w-hpage').textContent = `page ${page + 1}${feed.reader.more() ? ' · older entries are read as you page' : ''}`;
  $('w-hprev').disabled = page === 0;
  $('w-hnext').disabled = feed.loaded.length <= (page + 1) * HIST_PAGE;
  $('w-histnav').hidden = page === 0 && !rows.length;
  box.replaceChildren(...(rows.length ? rows.map((tx) => txRow(accountView(tx, own))) : [el('div', 'muted', 'No transactions yet.')]));
  drawnFor = acct;
}

/** Back to the newest page, read afresh (wallet shown, Refresh pressed, a payment arrived). */
export function firstHistoryPage() {
  page = 0;
  feed = null;
  return refreshHistory();
}

/** Saves `csv` as `name`: through the platform's save dialog in the window, as a download in a browser.
 *  Gives where it went (the file's path, or "your downloads"), or null when nothing was saved. */
async function saveCsv(name, csv) {
  if (!isDesktop) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return 'your downloads';
  }
  try {
    const path = await saveFile('Export history (CSV)', name, csv);
    return path === CHOOSER_CANCELLED ? null : path;
  } catch (e) {
    toast(`Export failed: ${e}`, 'err');
    return null;
  }
}

/** Every transaction of the account as a CSV file, saved where the user chooses (a download in a browser). */
export async function exportHistory() {
  const acct = ACCT;
  if (!acct) return;
  let all;
  try {
    all = await historyFeed(historyAddresses(acct)).take(Infinity);
  } catch {
    return toast('Export failed: the explorer did not answer. Try again later.', 'err');
  }
  if (ACCT !== acct) return;
  const own = ownOf(acct);
  const csv = historyCsv(all.map((tx) => accountView(tx, own)));
  const place = await saveCsv(`talvo-history-${new Date().toISOString().slice(0, 10)}.csv`, csv);
  if (place) toast(`History exported: ${all.length} transaction(s) to ${place}.`);
}

export function bindHistory() {
  // The feed holds its account, keys and phrase included: a closed wallet must not stay in memory.
  onAccountChange((acct) => {
    if (acct) return;
    feed = drawnFor = null;
    $('w-history').replaceChildren('-');
    $('w-histnav').hidden = true;
  });
  $('w-hprev').addEventListener('click', () => {
    if (page > 0) {
      page -= 1;
      refreshHistory();
    }
  });
  $('w-hnext').addEventListener('click', () => {
    page += 1;
    refreshHistory();
  });
  $('w-export').addEventListener('click', exportHistory);
}
