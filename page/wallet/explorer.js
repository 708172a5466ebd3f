// Client of the network's explorer REST API. Lookups retry with a growing pause so that a
// rate-limited answer is never taken for an empty address.
import { fetchBounded } from './bounded-fetch.js';
import { bjson, exactInt, parseExactJson } from './exact-json.js';

export const HIST_PAGE = 15;
/** Time limit of one lookup attempt, answer included. */
export const LOOKUP_TIMEOUT_MS = 10000;
/** Time limit of one attempt at an address's coins: the longest list the explorer gives. */
export const COINS_TIMEOUT_MS = 30000;
/**
 * The largest coin list read: an address of 100,000 coins answers about 40 MB. Every other answer
 * keeps the smaller MAX_ANSWER_BYTES.
 */
export const MAX_COINS_ANSWER_BYTES = 128 * 1024 * 1024;
/** Time limit of a submit, answer included; it is never repeated, so it waits longest. */
export const SUBMIT_TIMEOUT_MS = 30000;
/** What a submit that ran out of time tells: the explorer may have taken it all the same. */
export const SUBMIT_TIMED_OUT = 'The explorer did not answer in time. The transaction may still have been sent: check the history before you send again.';

let base = typeof PROFILE !== 'undefined' ? PROFILE.explorerApi : '';
let delayScale = 1;

/** Points the client at another explorer (tests, local devnet runs). */
export function setExplorerBase(url) {
  base = url.replace(/\/+$/, '');
}

/** Multiplies every retry pause; tests shrink them. */
export function setDelayScale(factor) {
  delayScale = factor;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms * delayScale));
const addrPath = (address) => '/addresses/' + encodeURIComponent(address);

/** One request to base+path, limited as fetchBounded limits it. */
const request = (path, init, timeoutMs, timedOut, maxBytes) =>
  fetchBounded(base + path, init, timeoutMs, { timedOut, tooLarge: 'Explorer answer too large', maxBytes });

/** GET base+path as JSON; each attempt has its own time-out, failures retry after 300, 600 … ms. */
export async function apiGet(path, timeoutMs = LOOKUP_TIMEOUT_MS, attempts = 3, maxBytes = undefined) {
  let lastError;
  for (let i = 0; i < attempts; i++) {
    try {
      const res = await request(path, {}, timeoutMs, 'timed out', maxBytes);
      if (!res.ok) throw new Error('HTTP ' + res.status);
      return parseExactJson(res.text);
    } catch (err) {
      lastError = err;
    }
    if (i < attempts - 1) await sleep(300 * (i + 1));
  }
  throw lastError;
}

export async function getBalance(address) {
  return exactInt((await apiGet(addrPath(address) + '/balance')).balance);
}

/** Up to six balance lookups, pausing 350 × k ms after failure k. */
export async function getBalanceRetry(address) {
  for (let k = 1; ; k++) {
    try {
      return await getBalance(address);
    } catch (err) {
      if (k === 6) throw err;
      await sleep(350 * k);
    }
  }
}

/**
 * The address's coins, with amount and block DAA score as BigInt and the script version defaulted to
 * 0. Only the fields a send reads are kept (an address may hold 100,000 coins), and coins paid to one
 * script share its text.
 */
export async function getUtxos(address) {
  const coins = await apiGet(addrPath(address) + '/utxos', COINS_TIMEOUT_MS, 2, MAX_COINS_ANSWER_BYTES);
  if (!Array.isArray(coins)) throw new Error('Unexpected coins answer');
  const scripts = new Map();
  const shared = (text) => scripts.get(text) ?? (scripts.set(text, text), text);
  return coins.map(({ outpoint, utxoEntry }) => {
    const spk = utxoEntry.scriptPublicKey;
    return {
      outpoint: { transactionId: outpoint.transactionId, index: outpoint.index },
      utxoEntry: {
        amount: exactInt(utxoEntry.amount),
        blockDaaScore: exactInt(utxoEntry.blockDaaScore),
        scriptPublicKey: { version: Number(spk.version ?? 0), scriptPublicKey: shared(spk.scriptPublicKey) },
      },
    };
  });
}

export async function getDag() {
  const j = await apiGet('/info/blockdag');
  return { daa: exactInt(j.virtualDaaScore), diff: Number(j.difficulty), blocks: Number(j.blockCount) };
}

/** The virtual chain's blue score, or null on any failure. */
export async function getBlueScore() {
  try {
    const score = Number((await apiGet('/info/virtual-chain-blue-score')).blueScore);
    return Number.isFinite(score) ? score : null;
  } catch {
    return null;
  }
}

const amountOr0 = (v) => (v == null ? 0n : exactInt(v));

/**
 * One page of the address's transactions, or null on any failure. Output `amount` and input
 * `previous_outpoint_amount` come back as BigInt (0n when absent).
 */
export async function getHistory(address, offset) {
  try {
    const page = await apiGet(`${addrPath(address)}/full-transactions?limit=${HIST_PAGE}&offset=${offset}&resolve_previous_outpoints=light`);
    if (!Array.isArray(page)) return null;
    return page.map((tx) => ({
      ...tx,
      outputs: (tx.outputs ?? []).map((o) => ({ ...o, amount: amountOr0(o.amount) })),
      inputs: (tx.inputs ?? []).map((i) => ({ ...i, previous_outpoint_amount: amountOr0(i.previous_outpoint_amount) })),
    }));
  } catch {
    return null;
  }
}

/**
 * One POST of a signed body, or of its text from bjson (sent as it is), no retry: gives
 * { status, data }, data {} when the answer is not JSON. Fails with SUBMIT_TIMED_OUT once
 * timeoutMs pass.
 */
export async function submitTx(body, timeoutMs = SUBMIT_TIMEOUT_MS) {
  const init = { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: typeof body === 'string' ? body : bjson(body) };
  const res = await request('/transactions', init, timeoutMs, SUBMIT_TIMED_OUT);
  let data;
  try {
    data = parseExactJson(res.text);
  } catch {
    data = {};
  }
  return { status: res.status, data: data !== null && typeof data === 'object' ? data : {} };
}
