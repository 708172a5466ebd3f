// Building and signing a send takes seconds for hundreds of inputs, so it runs on a module worker
// and the page keeps painting. The worker's entry is the wallet library itself (the shipped
// wallet.js): loaded as a worker, it answers one build request.
import { buildSendTxHD } from './tx.js';

const inWorker = typeof WorkerGlobalScope !== 'undefined' && globalThis instanceof WorkerGlobalScope;

if (inWorker) {
  globalThis.onmessage = ({ data: args }) => {
    try {
      postMessage({ result: buildSendTxHD(...args) });
    } catch (err) {
      postMessage({ error: err?.message ?? String(err) });
    }
  };
}

/**
 * buildSendTxHD with the same arguments, on a worker of its own that ends with the answer (so no
 * key stays in it). Gives a promise of its result; rejects with the builder's message.
 */
export function buildSendTxOffThread(...args) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./wallet.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if ('error' in data) reject(new Error(data.error));
      else resolve(data.result);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the signing worker did not start'));
    };
    worker.postMessage(args);
  });
}
