// Signing a send takes seconds for hundreds of inputs, so it runs on a module worker and the page
// keeps painting. The worker's entry is the wallet library itself (the shipped wallet.js): loaded
// as a worker, it answers one signing request. One worker only: on a machine of few cores more
// signing threads took the CPU the page needs to paint.
import { sendRequest, signSendRequest } from './tx.js';
import { prepareSigning } from './crypto-bundle.mjs';
import { bjson } from './exact-json.js';

/** The longest a send's signing may take; hundreds of inputs need a few seconds on a busy machine. */
export const SIGNING_TIME_LIMIT_MS = 30000;
export const SIGNING_TIMED_OUT = 'Signing did not finish in time. Nothing was sent; try again.';

let timeLimitMs = SIGNING_TIME_LIMIT_MS;

/** Shortens the signing time limit; tests use it. */
export function setSigningTimeLimit(ms) {
  timeLimitMs = ms;
}

const inWorker = typeof WorkerGlobalScope !== 'undefined' && globalThis instanceof WorkerGlobalScope;

if (inWorker) {
  globalThis.onmessage = ({ data: request }) => {
    try {
      const { body, change, fee } = signSendRequest(request);
      // The body's text is written here, not on the page's thread, which would stall for it.
      postMessage({ result: { body: bjson(body), change, fee } });
    } catch (err) {
      postMessage({ error: err?.message ?? String(err) });
    }
  };
  // Started ahead of its send, the worker spends the coin lookups on the work no key is needed for.
  prepareSigning();
}

// A worker that has loaded the library but never held a key, started ahead of a send so that its
// start-up overlaps the send's explorer requests.
let spare = null;

const startWorker = () => new Worker(new URL('./wallet.js', import.meta.url), { type: 'module' });

/** Starts the next send's signing worker now (call it when a send begins); it holds no key until that send. */
export function prepareSigningWorker() {
  spare ??= startWorker();
}

/**
 * Signs a send request (sendRequest) on a worker. Only the coins the send spends and their
 * owners' keys reach the worker, which ends with the answer (so no key stays in it) or after
 * SIGNING_TIME_LIMIT_MS. Gives a promise of buildSendTxHD's result, except that `body` is already
 * the submit body's text (bjson), which submitTx sends as it is; rejects with the signer's message,
 * or SIGNING_TIMED_OUT.
 */
export function signOffThread(request) {
  const worker = spare ?? startWorker();
  spare = null;
  return new Promise((resolve, reject) => {
    const end = (settle, value) => {
      clearTimeout(timer);
      worker.terminate();
      settle(value);
    };
    const timer = setTimeout(() => end(reject, new Error(SIGNING_TIMED_OUT)), timeLimitMs);
    worker.onmessage = ({ data }) => ('error' in data ? end(reject, new Error(data.error)) : end(resolve, data.result));
    worker.onerror = (event) => end(reject, new Error(event.message || 'the signing worker did not start'));
    worker.postMessage(request);
  });
}

/** buildSendTxHD with the same arguments: its checks on this thread, its signing on a worker (signOffThread). */
export async function buildSendTxOffThread(...args) {
  return signOffThread(sendRequest(...args));
}
