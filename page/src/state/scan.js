// The open account's addresses and balances: a gap-limit scan of both derivation schemes and both
// chains, the raw-key account, and the balance refresh. Writes no element: progress goes to the
// callers' callbacks, refreshes to the balance listeners, the results into the open account.
import { ACCT, setAccount, updateAccount } from './account.js';
import { addrFromPriv, deriveRange, deriveRangeLegacy, getBalance, getBalanceRetry } from '../../wallet/wallet.js';

/** A chain stops once this many addresses in a row were empty. */
export const SCAN_GAP = 120;
/** No batch starts at this index or later. */
export const SCAN_MAX = 400;
/** Addresses derived and looked up together. */
export const SCAN_BATCH = 24;
/** Pause after each batch, so the lookups stay under the explorer's rate limit. */
export const SCAN_PAUSE_MS = 90;

// Scan order: standard receive, standard change, legacy receive, legacy change.
const CHAINS = [
  { legacy: false, chain: 0 },
  { legacy: false, chain: 1 },
  { legacy: true, chain: 0 },
  { legacy: true, chain: 1 },
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const progressText = (legacy, chain, start) =>
  `scanning ${legacy ? 'legacy ' : ''}${chain === 0 ? 'receive' : 'change'} #${start}…`;

/** The standard receive address at index 0: the keystore's clear address and the main address of a wallet without legacy funds. */
export const standardAddr = (phrase) => deriveRange(phrase, 0, 0, 1)[0].addr;

/** Opens a phrase account before its scan: no entries yet, the standard address as its main address. */
export function openPhraseAccount(phrase) {
  const acct = { type: 'hd', mnemonic: phrase, keys: [], keyByAddr: new Map(), primaryAddr: standardAddr(phrase), funded: [], total: 0n };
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
  for (const { legacy, chain } of CHAINS) {
    const derive = legacy ? deriveRangeLegacy : deriveRange;
    let emptyRun = 0;
    for (let start = 0; emptyRun < SCAN_GAP && start < SCAN_MAX; start += SCAN_BATCH) {
      stillOpen(acct);
      const batch = derive(acct.mnemonic, chain, start, SCAN_BATCH);
      status(progressText(legacy, chain, start));
      const balances = await Promise.all(batch.map((entry) => getBalanceRetry(entry.addr)));
      batch.forEach((entry, i) => {
        entry.balance = balances[i];
        keys.push(entry);
        emptyRun = entry.balance > 0n ? 0 : emptyRun + 1;
      });
      await sleep(SCAN_PAUSE_MS);
    }
  }
  stillOpen(acct);
  const funded = keys.filter((entry) => entry.balance > 0n);
  const primary = funded.some((entry) => entry.legacy)
    ? keys.find((entry) => entry.legacy && entry.chain === 0 && entry.index === 0)
    : keys[0];
  // The listeners learn of it: the total changed and the main address may have moved.
  updateAccount(acct, {
    keys,
    keyByAddr: new Map(keys.map((entry) => [entry.addr, entry.priv])),
    funded,
    total: keys.reduce((sum, entry) => sum + entry.balance, 0n),
    primaryAddr: primary.addr,
  });
}

// The scan in progress, so that refreshes asked for meanwhile share it instead of starting another.
let running = null;

function track(acct, promise, receivers) {
  const entry = { acct, promise, receivers };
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
  if (running?.acct === acct) {
    if (onStatus) running.receivers.add(onStatus);
    return running.promise;
  }
  const receivers = new Set(onStatus ? [onStatus] : []);
  const promise = runScan(acct, (text) => {
    for (const receiver of receivers) receiver(text);
  });
  return track(acct, promise, receivers);
}

const balanceListeners = new Set();

/** fn(state, account) runs as a balance refresh goes: "reading", then "read" or "offline". */
export function onBalance(fn) {
  balanceListeners.add(fn);
}

const tell = (state, acct) => {
  for (const fn of balanceListeners) fn(state, acct);
};

/**
 * Reads the open account's balances again; the listeners hear "offline" when they cannot be read.
 * `justScanned`, the scan an opening flow has just run, stands in for a new one.
 */
export async function refreshBalance(justScanned) {
  const acct = ACCT;
  if (!acct) return;
  tell('reading', acct);
  try {
    if (acct.type === 'hd') {
      await (justScanned && running?.acct !== acct ? track(acct, justScanned, new Set()) : scanAccount());
    } else {
      const total = await getBalance(acct.primaryAddr);
      stillOpen(acct);
      updateAccount(acct, { total });
    }
    tell('read', acct);
  } catch {
    tell('offline', acct);
  }
}
