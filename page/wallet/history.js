// The whole account's history from the explorer's per-address pages: merged newest first, each
// transaction once however many own addresses it touches, read only as far as the caller asks;
// each transaction seen from the account (direction, other side, amount, fee, status); CSV export.
import { HIST_PAGE, getHistory } from './explorer.js';
import { mapInFlight } from './in-flight.js';

/** History pages read at once: a wallet of 2,000 addresses must not ask for 2,000 together. */
const HISTORY_READS_AT_ONCE = 8;

/**
 * A transaction as the account sees it: { id, time (ms or null), direction ("in", "out", "self"),
 * counterparty (address text, "" when none is named, as for a coin minted to the wallet), amount
 * (drib, what arrived, left or moved), fee (drib, or null when an input's amount is unknown),
 * status ("confirmed", "pending" or ""), receivedBy (for a payment in: the account's addresses it paid,
 * space-separated; "" otherwise) }. `own` is the set of the account's addresses.
 */
export function accountView(tx, own) {
  const outs = tx.outputs.map((o) => ({ addr: o.script_public_key_address, amount: o.amount }));
  const ins = tx.inputs.map((i) => ({ addr: i.previous_outpoint_address, amount: i.previous_outpoint_amount }));
  const sum = (list) => list.reduce((n, x) => n + x.amount, 0n);
  const mine = (x) => own.has(x.addr);
  const paidIn = sum(outs.filter(mine));
  const spent = sum(ins.filter(mine));
  const faraway = outs.filter((o) => !mine(o));
  const fee = ins.length && ins.every((i) => i.addr) ? sum(ins) - sum(outs) : null;
  let direction;
  let amount;
  let counterparty = '';
  if (spent > 0n && faraway.length === 0) {
    direction = 'self';
    amount = paidIn;
  } else if (spent > 0n) {
    direction = 'out';
    amount = sum(faraway);
    counterparty = String(faraway[0].addr ?? '');
  } else {
    direction = 'in';
    amount = paidIn;
    counterparty = String(ins.find((i) => i.addr && !mine(i))?.addr ?? '');
  }
  const time = Number(tx.block_time);
  return {
    id: String(tx.transaction_id ?? tx.transactionId ?? ''),
    time: Number.isFinite(time) && time > 0 ? time : null,
    direction,
    counterparty,
    amount,
    fee: fee !== null && fee >= 0n ? fee : null,
    status: tx.is_accepted === true ? 'confirmed' : tx.is_accepted === false ? 'pending' : '',
    receivedBy: direction === 'in' ? [...new Set(outs.filter(mine).map((o) => String(o.addr)))].join(' ') : '',
  };
}

/**
 * The transactions of `addresses` merged newest first, each once. `take(n)` gives up to n more,
 * fetching an address's next page only when its read entries are used up; `more()` says whether
 * any address may still hold older ones. A page that cannot be read fails the take.
 */
export function historyFeed(addresses, fetchPage = getHistory) {
  const sources = addresses.map((address) => ({ address, offset: 0, buffer: [], done: false }));
  const seen = new Set();
  const timeOf = (tx) => Number(tx.block_time) || 0;

  async function fill(source) {
    if (source.buffer.length || source.done) return;
    const page = await fetchPage(source.address, source.offset);
    if (!page) throw new Error('The explorer could not be reached.');
    source.offset += HIST_PAGE;
    source.buffer = page;
    source.done = page.length < HIST_PAGE;
  }

  async function next() {
    for (;;) {
      await mapInFlight(sources, HISTORY_READS_AT_ONCE, fill);
      const live = sources.filter((s) => s.buffer.length);
      if (!live.length) return null;
      const newest = live.reduce((a, b) => (timeOf(b.buffer[0]) > timeOf(a.buffer[0]) ? b : a));
      const tx = newest.buffer.shift();
      const id = String(tx.transaction_id ?? tx.transactionId ?? '');
      if (!seen.has(id)) {
        seen.add(id);
        return tx;
      }
    }
  }

  return {
    async take(n) {
      const out = [];
      while (out.length < n) {
        const tx = await next();
        if (!tx) break;
        out.push(tx);
      }
      return out;
    },
    more: () => sources.some((s) => s.buffer.length || !s.done),
  };
}

const TVO_DECIMALS = 8n;
/** Drib as plain decimal TVO with a dot, no grouping: 1250000000 → "12.5". */
function plainDecimal(drib) {
  const unit = 10n ** TVO_DECIMALS;
  const frac = (drib % unit).toString().padStart(Number(TVO_DECIMALS), '0').replace(/0+$/, '');
  return (drib / unit).toString() + (frac ? `.${frac}` : '');
}

// A field that could start a formula in a spreadsheet, or holds a separator or quote, is quoted.
const csvField = (text) => {
  const value = /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
};

// Columns only ever join at the end, so a sheet made from an older file keeps reading the same ones.
export const CSV_HEADER = ['date', 'transaction_id', 'direction', 'counterparty', 'amount_tvo', 'fee_tvo', 'status', 'received_by'];

/** The history as CSV: one line per accountView, dates in ISO 8601 UTC, amounts in plain decimal TVO. */
export function historyCsv(views) {
  const lines = [CSV_HEADER.join(',')];
  for (const v of views) {
    lines.push([
      v.time === null ? '' : new Date(v.time).toISOString(),
      v.id,
      v.direction,
      v.counterparty,
      plainDecimal(v.amount),
      v.fee === null ? '' : plainDecimal(v.fee),
      v.status,
      v.receivedBy,
    ].map(csvField).join(','));
  }
  return lines.join('\r\n') + '\r\n';
}
