// Building and signing a send takes seconds for hundreds of inputs, so it runs on module workers
// and the page keeps painting. The workers' entry is the wallet library itself (the shipped
// wallet.js): loaded as a worker, it answers planning and signing requests.
import { planSendTx, sendBody, signHashes } from './tx.js';

const JOBS = { plan: planSendTx, sign: signHashes };
const inWorker = typeof WorkerGlobalScope !== 'undefined' && globalThis instanceof WorkerGlobalScope;

if (inWorker) {
  globalThis.onmessage = ({ data: { job, args } }) => {
    try {
      postMessage({ result: JOBS[job](...args) });
    } catch (err) {
      postMessage({ error: err?.message ?? String(err) });
    }
  };
}

// Below this many inputs per worker, starting one more costs more than it saves.
const MIN_INPUTS_PER_WORKER = 50;
const MAX_WORKERS = 4;

const startWorker = () => new Worker(new URL('./wallet.js', import.meta.url), { type: 'module' });

function run(worker, job, args) {
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => ('error' in data ? reject(new Error(data.error)) : resolve(data.result));
    worker.onerror = (event) => reject(new Error(event.message || 'the signing worker did not start'));
    worker.postMessage({ job, args });
  });
}

/**
 * buildSendTxHD with the same arguments, off the page's thread: one worker plans the send, then up
 * to one worker per core signs a share of the inputs, each given only the keys its share needs.
 * The workers end with the answer, so no key stays in them. Rejects with the builder's message.
 */
export async function buildSendTxOffThread(keyByAddr, ...args) {
  const keys = new Map(keyByAddr instanceof Map ? keyByAddr : Object.entries(keyByAddr));
  const workers = [startWorker()];
  try {
    const plan = await run(workers[0], 'plan', [keys, ...args]);
    const n = plan.hashes.length;
    const cores = navigator.hardwareConcurrency || 1;
    const count = Math.max(1, Math.min(cores, MAX_WORKERS, Math.floor(n / MIN_INPUTS_PER_WORKER)));
    while (workers.length < count) workers.push(startWorker());
    const shares = await Promise.all(workers.map((worker, w) => {
      const from = Math.floor((w * n) / count);
      const to = Math.floor(((w + 1) * n) / count);
      const owners = plan.owners.slice(from, to);
      const shareKeys = new Map([...new Set(owners)].map((owner) => [owner, keys.get(owner)]));
      return run(worker, 'sign', [shareKeys, owners, plan.hashes.slice(from, to)]);
    }));
    return { body: sendBody(plan, shares.flat()), change: plan.change, fee: plan.fee };
  } finally {
    for (const worker of workers) worker.terminate();
  }
}
