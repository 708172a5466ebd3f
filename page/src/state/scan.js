// The open account's addresses and balances: discovery (a gap-limit scan of both derivation schemes
// and both chains, on import and on request), the raw-key account, and the cheap refresh that asks
// only the addresses the account knows of (see `watchedIds`). Writes no element: progress goes to
// the callers' callbacks, refreshes to the balance listeners, the results into the open account.
import { signal } from '../lib/signal.js';
import { ACCT, setAccount, updateAccount } from './account.js';
import { addrFromPriv, deriveRange, deriveRangeLegacy, getBalance, getBalanceRetry, mapInFlight } from '../../wallet/wallet.js';

/** A chain stops once this many addresses in a row were empty. */
export const SCAN_GAP = 120;
/** No batch starts at this index or later. */
export const SCAN_MAX = 400;
/** Addresses derived and looked up together. */
export const SCAN_BATCH = 24;
/** Pause after each batch, so the lookups stay under the explorer's rate limit. */
export const SCAN_PAUSE_MS = 90;
/** Unused addresses a refresh watches after the last used or handed-out one of a chain it watches. */
export const REFRESH_LOOKAHEAD = 4;

// Scan order: standard receive, standard change, legacy receive, legacy change.
const CHAINS = [
  { legacy: false, chain: 0 },
  { legacy: false, chain: 1 },
  { legacy: true, chain: 0 },
  { legacy: true, chain: 1 },
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const progressText = (checked, planned) => `Checking ${checked} of ${planned} addresses…`;

/** An entry's place in the account, as the wallet's record keeps it: "s0:5" is standard receive #5, "l1:0" legacy change #0. */
export const entryId = (entry) => `${entry.legacy ? 'l' : 's'}${entry.chain}:${entry.index}`;
const readId = (id) => ({ legacy: id[0] === 'l', chain: Number(id[1]), index: Number(id.slice(3)) });
const byScanOrder = (a, b) => a.legacy - b.legacy || a.chain - b.chain || a.index - b.index;

// The index after the last batch of a chain whose last funded index is `lastFunded` (-1: none).
const roundUp = (n) => Math.ceil(n / SCAN_BATCH) * SCAN_BATCH;
const chainEnd = (lastFunded) => Math.min(roundUp(lastFunded + 1 + SCAN_GAP), roundUp(SCAN_MAX));

/**
 * The addresses a refresh asks about, as entry ids: every used one (`used`, ids), the receive
 * addresses handed out on the main scheme (indexes below `issued`, on the legacy scheme when
 * `legacyMain`), the standard receive address #0, and on every chain holding any of these the
 * REFRESH_LOOKAHEAD addresses after the highest, so that a coin on the next address is still seen
 * and moves the window on. Anything further out is discovery's work.
 */
export function watchedIds(used, issued, legacyMain) {
  const byChain = new Map();
  const add = (id) => {
    const { legacy, chain, index } = readId(id);
    const key = `${legacy ? 'l' : 's'}${chain}`;
    if (!byChain.has(key)) byChain.set(key, new Set());
    byChain.get(key).add(index);
  };
  for (const id of used) add(id);
  for (let i = 0; i < Math.max(1, issued); i++) add(`${legacyMain ? 'l' : 's'}0:${i}`);
  add('s0:0');
  const ids = [];
  for (const [key, indexes] of byChain) {
    const top = Math.max(...indexes);
    for (let i = 1; i <= REFRESH_LOOKAHEAD; i++) indexes.add(top + i);
    for (const index of indexes) ids.push(`${key}:${index}`);
  }
  return ids;
}

/** The key entries of `ids` (balance 0n), derived in runs of neighbouring indexes, in scan order. */
function deriveIds(phrase, ids) {
  const places = ids.map(readId).sort(byScanOrder);
  const entries = [];
  for (let i = 0; i < places.length;) {
    const { legacy, chain, index } = places[i];
    let end = i + 1;
    while (end < places.length && places[end].legacy === legacy && places[end].chain === chain && places[end].index === index + (end - i)) end++;
    entries.push(...(legacy ? deriveRangeLegacy : deriveRange)(phrase, chain, index, end - i));
    i = end;
  }
  return entries.map((entry) => ({ ...entry, balance: 0n }));
}

/** The standard receive address at index 0: the keystore's clear address and the main address of a wallet without legacy funds. */
export const standardAddr = (phrase) => deriveRange(phrase, 0, 0, 1)[0].addr;

// The main address by the scheme rule: the legacy receive #0 once the legacy scheme was used.
const legacyMain = (used) => [...used].some((id) => id[0] === 'l');

/**
 * Opens a phrase account. `known` ({ used: entry ids, issued }, as the wallet's record keeps them)
 * says which addresses were used and how many receive addresses were handed out: the account is
 * then open on those addresses, its balances read by the next refresh. Without it, nothing is
 * known yet: the account waits for discovery (scanAccount), the standard address its main one.
 */
export function openPhraseAccount(phrase, known = null) {
  const used = new Set(known?.used ?? []);
  const issued = Math.max(1, known?.issued ?? 1);
  const keys = known ? deriveIds(phrase, watchedIds(used, issued, legacyMain(used))) : [];
  const primaryAddr = legacyMain(used) ? deriveRangeLegacy(phrase, 0, 0, 1)[0].addr : standardAddr(phrase);
  const acct = {
    type: 'hd', mnemonic: phrase, keys, keyByAddr: new Map(keys.map((entry) => [entry.addr, entry.priv])), primaryAddr,
    funded: [], total: 0n, used, issued, discovered: Boolean(known),
  };
  setAccount(acct);
  return acct;
}

/** Opens a raw-key account: one address, its balance unknown until the first refresh. */
export function setSingleKey(priv) {
  const addr = addrFromPriv(priv);
  const entry = { chain: 0, index: 0, priv, addr, legacy: false, balance: 0n };
  const acct = { type: 'key', keys: [entry], keyByAddr: new Map([[addr, priv]]), primaryAddr: addr, funded: [], total: 0n };
  setAccount(acct);
  return acct;
}

function stillOpen(acct) {
  if (ACCT !== acct) throw new Error('The wallet was closed during the scan.');
}

// The whole scan of one account. A balance that cannot be read fails the scan: taking it for 0
// would let the gap rule stop early, drop coins from the total and move the main address.
async function runScan(acct, status) {
  const keys = [];
  for (const [n, { legacy, chain }] of CHAINS.entries()) {
    const derive = legacy ? deriveRangeLegacy : deriveRange;
    const chainStart = keys.length;
    let emptyRun = 0;
    let lastFunded = -1;
    for (let start = 0; emptyRun < SCAN_GAP && start < SCAN_MAX; start += SCAN_BATCH) {
      stillOpen(acct);
      const batch = derive(acct.mnemonic, chain, start, SCAN_BATCH);
      // The count to expect grows when funds push a chain's end further out.
      const planned = chainStart + chainEnd(lastFunded) + (CHAINS.length - n - 1) * chainEnd(-1);
      status(progressText(keys.length + batch.length, planned));
      const balances = await Promise.all(batch.map((entry) => getBalanceRetry(entry.addr)));
      batch.forEach((entry, i) => {
        entry.balance = balances[i];
        keys.push(entry);
        emptyRun = entry.balance > 0n ? 0 : emptyRun + 1;
        if (entry.balance > 0n) lastFunded = entry.index;
      });
      await sleep(SCAN_PAUSE_MS);
    }
  }
  stillOpen(acct);
  const funded = keys.filter((entry) => entry.balance > 0n);
  // What was used stays known (a spent address keeps its history), and handed-out addresses stay
  // watched: discovery adds to the account's knowledge, it never forgets.
  const used = new Set([...acct.used, ...funded.map(entryId)]);
  const watched = new Set(watchedIds(used, acct.issued, legacyMain(used)));
  const found = new Set(keys.map(entryId));
  const missing = deriveIds(acct.mnemonic, [...watched].filter((id) => !found.has(id)));
  const all = [...keys, ...missing].sort(byScanOrder);
  settle(acct, all, used, { discovered: true, readAt: Date.now() });
}

/**
 * Writes a refreshed or discovered list into the account: entries, funded, total, what was used and
 * the main address by the scheme rule. The listeners learn of it: the total changed and the main
 * address may have moved.
 */
function settle(acct, keys, used, extra = {}) {
  const legacy = legacyMain(used);
  const primary = keys.find((entry) => entry.legacy === legacy && entry.chain === 0 && entry.index === 0);
  updateAccount(acct, {
    keys,
    keyByAddr: new Map(keys.map((entry) => [entry.addr, entry.priv])),
    funded: keys.filter((entry) => entry.balance > 0n),
    total: keys.reduce((sum, entry) => sum + entry.balance, 0n),
    primaryAddr: primary.addr,
    used,
    ...extra,
  });
}

/**
 * The addresses whose transactions make the account's history: every used one and every receive
 * address handed out (the main one among them); a raw-key account's one address.
 */
export function historyAddresses(acct) {
  if (acct.type !== 'hd') return [acct.primaryAddr];
  const scheme = legacyMain(acct.used) ? 'l' : 's';
  const wanted = (e) => acct.used.has(entryId(e)) || (e.legacy === (scheme === 'l') && e.chain === 0 && e.index < acct.issued);
  return [...new Set([acct.primaryAddr, ...acct.keys.filter(wanted).map((e) => e.addr)])];
}

/**
 * Hands out the next unused receive address of the open phrase account's scheme (after every one
 * handed out so far): from now on it is watched, and the record keeps that it was handed out. The
 * main address does not change. Gives the address, or null for a raw-key account.
 */
export function newReceiveAddress() {
  const acct = ACCT;
  if (acct?.type !== 'hd') return null;
  const scheme = legacyMain(acct.used) ? 'l' : 's';
  let index = acct.issued;
  while (acct.used.has(`${scheme}0:${index}`)) index++;
  const id = `${scheme}0:${index}`;
  const entry = acct.keys.find((e) => entryId(e) === id) ?? deriveIds(acct.mnemonic, [id])[0];
  const keys = acct.keys.includes(entry) ? acct.keys : [...acct.keys, entry].sort(byScanOrder);
  updateAccount(acct, { issued: index + 1, keys, keyByAddr: new Map(keys.map((e) => [e.addr, e.priv])), shownAddr: entry.addr });
  return entry.addr;
}

/**
 * The cheap refresh of a discovered account: the balances of the watched addresses (watchedIds),
 * SCAN_BATCH in flight. An address found funded becomes used, which moves the watched window on.
 * Entries outside the window keep the balance discovery read. Fails, changing nothing, when a
 * balance cannot be read.
 */
async function runRefresh(acct) {
  const ids = watchedIds(acct.used, acct.issued, legacyMain(acct.used));
  const have = new Map(acct.keys.map((entry) => [entryId(entry), entry]));
  const derived = deriveIds(acct.mnemonic, ids.filter((id) => !have.has(id)));
  const watched = [...ids.filter((id) => have.has(id)).map((id) => have.get(id)), ...derived];
  const balances = await mapInFlight(watched, SCAN_BATCH, (entry) => {
    stillOpen(acct);
    return getBalanceRetry(entry.addr);
  });
  stillOpen(acct);
  const read = new Map(watched.map((entry, i) => [entryId(entry), balances[i]]));
  const keys = [...acct.keys, ...derived]
    .map((entry) => (read.has(entryId(entry)) ? { ...entry, balance: read.get(entryId(entry)) } : entry))
    .sort(byScanOrder);
  const used = new Set([...acct.used, ...keys.filter((entry) => entry.balance > 0n).map(entryId)]);
  settle(acct, keys, used);
}

// The scan or refresh in progress, so that refreshes asked for meanwhile share it instead of starting another.
let running = null;

function track(acct, promise, receivers, kind = 'scan') {
  const entry = { acct, promise, receivers, kind };
  running = entry;
  promise.then(
    () => running === entry && (running = null),
    () => running === entry && (running = null),
  );
  return promise;
}

/**
 * Scans the open phrase account and replaces its entries, balances, total and main address.
 * onStatus, when given, gets one progress text per batch. A scan of the same account that is
 * already running is joined rather than repeated.
 */
export function scanAccount(onStatus) {
  const acct = ACCT;
  if (running?.acct === acct && running.kind === 'scan') {
    if (onStatus) running.receivers.add(onStatus);
    return running.promise;
  }
  // A refresh in flight ends first: the scan's list must be the last written.
  const receivers = new Set(onStatus ? [onStatus] : []);
  const scan = () => runScan(acct, (text) => {
    for (const receiver of receivers) receiver(text);
  });
  const promise = running?.acct === acct ? running.promise.catch(() => {}).then(scan) : scan();
  return track(acct, promise, receivers);
}

const balance = signal();
const received = signal();

/**
 * fn(drib, account) runs when a refresh finds the total of an account, already read before, grown by
 * drib: a payment arrived. Discovery (a rescan) finding older coins is not an arrival. Gives its off.
 */
export const onReceived = received.on;

/**
 * fn(state, account) runs as a balance refresh goes: "reading", then "read" or "offline". The
 * account's `readAt` is the time its balances were last read (unset until then): on "offline" its
 * figures are those of that time. Gives its off.
 */
export const onBalance = balance.on;

const tell = balance.emit;

/**
 * Reads the open account's balances again; the listeners hear "offline" when they cannot be read.
 * A discovered phrase account asks only its watched addresses; one not yet discovered (imported,
 * or stored before its addresses were kept) is scanned. `justScanned`, the scan an opening flow has
 * just run, stands in for a new one; a scan or refresh already running is joined, never doubled.
 * Gives whether the balances were read.
 */
export async function refreshBalance(justScanned) {
  const acct = ACCT;
  if (!acct) return;
  tell('reading', acct);
  try {
    if (justScanned && running?.acct !== acct) await track(acct, justScanned, new Set());
    else if (running?.acct === acct) await running.promise;
    else if (acct.type === 'hd' && !acct.discovered) await scanAccount();
    else await track(acct, readWatched(acct), new Set(), 'refresh');
    stillOpen(acct);
    tell('read', acct);
    return true;
  } catch {
    tell('offline', acct);
    return false;
  }
}

// One refresh of the watched balances (a raw-key account: its one address); a total grown since the
// last read is a payment, told once, whoever asked for the refresh.
async function readWatched(acct) {
  const before = acct.readAt ? acct.total : null;
  if (acct.type === 'hd') await runRefresh(acct);
  else {
    const total = await getBalance(acct.primaryAddr);
    stillOpen(acct);
    updateAccount(acct, { total });
  }
  acct.readAt = Date.now();
  if (before !== null && acct.total > before) received.emit(acct.total - before, acct);
}
