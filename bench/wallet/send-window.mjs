// An 800-input send in the real window (WebKit's JavaScript engine): the page's timer lateness and
// frame gaps while it runs, its parts (a cold signing worker's start, the explorer lookups, build
// and sign with the body's text, the submit with the ledger's checks) and the whole send through
// the card, from OK in the review to the toast, sampled on until the refresh after it has run, beside
// the native floor of 800 BIP340 signs and verifies with libsecp256k1.
// Run under a display: xvfb-run -a node bench/wallet/send-window.mjs [runs]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import { BUILD_DIR, missingPrerequisite, newSession, startDriver, tempHome, waitFor } from '../../tests/lib/webdriver.mjs';
import * as w from '../../page/wallet/wallet.js';
import { PAINTING_ENV, SAMPLE_LOOP, summary } from '../lib/page-timing.mjs';

const RUNS = Number(process.argv[2] ?? 5);
// The card's refresh runs 3.5 s after the toast; sampling goes on this long after it.
const SAMPLE_AFTER_TOAST_MS = 5500;
const INPUTS = 800;
const COIN = 10000;
const SIGNING_TIME_LIMIT_MS = 300000;

const nativeFloorMs = () => Number(execFileSync(join(BUILD_DIR, 'bench', 'native', 'bip340-floor'), { encoding: 'utf8' }));

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

const KEY = '4c'.repeat(32);
const FROM = w.addrFromPriv(w.unhex(KEY));
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(5), 0);
const funds = [{ address: FROM, coins: [{ amount: COIN, count: INPUTS }] }];

const ledger = await startLedger({ funds: [] });
const home = tempHome();
// The shared-memory renderer runs animation frames under Xvfb (see bench/host/roundtrip.mjs).
const driver = await startDriver({ ...home.env, ...PAINTING_ENV });
let session;
try {
  session = await newSession(driver);
  await session.setScriptTimeout(300000);
  await waitFor(() => session.execute(`return document.getElementById('app-ver')?.textContent`), 30000, 'the page');
  await session.executeAsync(
    `const [url, key, done] = arguments;
     import('./wallet.js').then((lib) => {
       lib.setExplorerBase(url);
       // A machine loaded by other work must slow the figures down, not end the send.
       lib.setSigningTimeLimit(${SIGNING_TIME_LIMIT_MS});
       document.getElementById('w-impkey').value = key;
       document.getElementById('w-imppass').value = 'bench password';
       document.getElementById('w-import-btn').click();
       done();
     });`,
    [ledger.url, KEY],
  );
  const opened = await waitFor(() => session.execute(
    `const toast = document.getElementById('toast').textContent;
     return (!document.getElementById('w-view').hidden || toast) && toast`), 120000, 'the open wallet');
  if (opened !== 'Wallet imported.') throw new Error(`import failed: ${opened}`);

  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    await ledger.control('fund', funds);
    // The parts alone, on the signing worker, with the page sampled meanwhile.
    const parts = await session.executeAsync(
      `const [from, to, key, inputs, coin, done] = arguments; ${SAMPLE_LOOP}
       (async () => {
         const lib = await import('./wallet.js');
         let t = performance.now();
         // A worker's start, library load and multiplication table: it answers a request it cannot read at once.
         const worker = new Worker('./wallet.js', { type: 'module' });
         await new Promise((answered) => { worker.onmessage = answered; worker.postMessage(null); });
         worker.terminate();
         const workerStartMs = performance.now() - t;
         t = performance.now();
         const { daa } = await lib.getDag();
         const coins = new Map([[from, await lib.getUtxos(from)]]);
         const coinsMs = performance.now() - t;
         const keys = new Map([[from, lib.unhex(key)]]);
         t = performance.now();
         const building = lib.buildSendTxOffThread(keys, from, to, BigInt(inputs * coin) - lib.FEE_DRIB, lib.FEE_DRIB, coins, daa);
         const page = await sample(building);
         const { body } = await building;
         const buildMs = performance.now() - t;
         t = performance.now();
         const { status } = await lib.submitTx(body);
         const submitMs = performance.now() - t;
         if (status !== 200) throw new Error('submit: HTTP ' + status);
         return { workerStartMs, coinsMs, buildMs, submitMs, inputs: JSON.parse(body).transaction.inputs.length, ...page };
       })().then(done, (e) => done({ error: String(e) }));`,
      [FROM, TO, KEY, INPUTS, COIN],
    );
    if (parts.error) throw new Error(parts.error);
    await ledger.control('fund', funds);
    // The whole send through the card: coins, build and sign, submit, the ledger's checks, the toast.
    const send = await session.executeAsync(
      `const [to, amount, done] = arguments; ${SAMPLE_LOOP}
       const toast = document.getElementById('toast');
       toast.textContent = '';
       document.getElementById('w-to').value = to;
       document.getElementById('w-amt').value = amount;
       const shown = new Promise((ok) => new MutationObserver((_, o) => { o.disconnect(); ok(toast.textContent); })
         .observe(toast, { childList: true, characterData: true, subtree: true }));
       // Timed from OK in the review, which opens once the coins are fetched and checked.
       (async () => {
         document.getElementById('w-send-btn').click();
         const dialog = document.getElementById('modal');
         while (!dialog.open) await new Promise((ok) => setTimeout(ok, 10));
         let ms;
         const started = performance.now();
         document.getElementById('modal-ok').click();
         const refreshed = shown.then(() => {
           ms = performance.now() - started;
           return new Promise((later) => setTimeout(later, ${SAMPLE_AFTER_TOAST_MS}));
         });
         const page = await sample(refreshed);
         done({ ms, toast: await shown, ...page });
       })();`,
      [TO, ((INPUTS * COIN - Number(w.FEE_DRIB)) / 1e8).toFixed(8)],
    );
    if (!send.toast.startsWith('Sent. Tx ')) throw new Error(`send failed: ${send.toast}`);
    // The floor beside each run: other work on the machine slows both alike.
    runs.push({ parts, send, floorMs: nativeFloorMs() });
  }

  const middle = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const median = (values) => Math.round(middle(values));
  const medianRatio = (values) => middle(values).toFixed(1);
  const report = {
    inputs: INPUTS,
    runs: runs.map(({ parts, send, floorMs }) => ({
      nativeFloorMs: floorMs,
      ratio: Math.round((send.ms / floorMs) * 10) / 10,
      parts: Object.fromEntries(['workerStartMs', 'coinsMs', 'buildMs', 'submitMs'].map((k) => [k, Math.round(parts[k])])),
      sendMs: Math.round(send.ms),
      duringBuild: { setTimeout0DelayMs: summary(parts.timeouts), frameGapMs: summary(parts.frames) },
      duringSendAndRefresh: { setTimeout0DelayMs: summary(send.timeouts), frameGapMs: summary(send.frames) },
    })),
  };
  console.log(JSON.stringify(report, null, 2));
  const parts = ['workerStartMs', 'coinsMs', 'buildMs', 'submitMs'].map((k) => `${k} ${median(runs.map((r) => r.parts[k]))}`).join(', ');
  console.log(`medians of ${RUNS}: parts ${parts}; whole send (OK in the review to toast) ${median(runs.map((r) => r.send.ms))} ms; `
    + `largest frame gap during send and refresh: median ${median(runs.map((r) => Math.max(...r.send.frames)))} ms, worst ${Math.round(Math.max(...runs.map((r) => Math.max(...r.send.frames))))} ms; `
    + `native floor (libsecp256k1 800 BIP340 sign+verify) ${median(runs.map((r) => r.floorMs))} ms; `
    + `whole send over the floor beside it: median ${medianRatio(runs.map((r) => r.send.ms / r.floorMs))}x`);
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
  await ledger.stop();
}
