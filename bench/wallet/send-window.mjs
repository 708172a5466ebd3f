// An 800-input send in the real window (WebKit's JavaScript engine): the page's timer lateness and
// frame gaps while it runs, the build-and-sign time and the whole send's time, beside the native
// floor of 800 BIP340 signs and verifies with libsecp256k1.
// Run under a display: xvfb-run -a node bench/wallet/send-window.mjs [runs]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import { BUILD_DIR, missingPrerequisite, newSession, startDriver, tempHome, waitFor } from '../../tests/lib/webdriver.mjs';
import * as w from '../../page/wallet/wallet.js';
import { PAINTING_ENV, SAMPLE_LOOP, summary } from '../lib/page-timing.mjs';

const RUNS = Number(process.argv[2] ?? 3);
const INPUTS = 800;
const COIN = 10000;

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
    // Build and sign alone, on the signing worker, with the page sampled meanwhile.
    const build = await session.executeAsync(
      `const [from, to, key, inputs, coin, done] = arguments; ${SAMPLE_LOOP}
       (async () => {
         const lib = await import('./wallet.js');
         const coins = new Map([[from, await lib.getUtxos(from)]]);
         const { daa } = await lib.getDag();
         const keys = new Map([[from, lib.unhex(key)]]);
         const started = performance.now();
         const building = lib.buildSendTxOffThread(keys, from, to, BigInt(inputs * coin) - lib.FEE_DRIB, lib.FEE_DRIB, coins, daa);
         const page = await sample(building);
         const { body } = await building;
         return { ms: performance.now() - started, inputs: body.transaction.inputs.length, ...page };
       })().then(done, (e) => done({ error: String(e) }));`,
      [FROM, TO, KEY, INPUTS, COIN],
    );
    if (build.error) throw new Error(build.error);
    // The whole send through the card: coins, build and sign, submit, the ledger's checks, the toast.
    const send = await session.executeAsync(
      `const [to, amount, done] = arguments; ${SAMPLE_LOOP}
       const toast = document.getElementById('toast');
       toast.textContent = '';
       document.getElementById('w-to').value = to;
       document.getElementById('w-amt').value = amount;
       const shown = new Promise((ok) => new MutationObserver((_, o) => { o.disconnect(); ok(toast.textContent); })
         .observe(toast, { childList: true, characterData: true, subtree: true }));
       // Timed from OK in the review, which opens once the coins are fetched.
       (async () => {
         document.getElementById('w-send-btn').click();
         const dialog = document.getElementById('modal');
         while (!dialog.open) await new Promise((ok) => setTimeout(ok, 10));
         const started = performance.now();
         document.getElementById('modal-ok').click();
         const page = await sample(shown);
         done({ ms: performance.now() - started, toast: await shown, ...page });
       })();`,
      [TO, ((INPUTS * COIN - Number(w.FEE_DRIB)) / 1e8).toFixed(8)],
    );
    if (!send.toast.startsWith('Sent. Tx ')) throw new Error(`send failed: ${send.toast}`);
    runs.push({ build, send });
  }

  const floorMs = Number(execFileSync(join(BUILD_DIR, 'bench', 'native', 'bip340-floor'), { encoding: 'utf8' }));
  const report = {
    inputs: INPUTS,
    nativeFloorMs: floorMs,
    runs: runs.map(({ build, send }) => ({
      buildAndSignMs: Math.round(build.ms),
      sendMs: Math.round(send.ms),
      duringBuild: { setTimeout0DelayMs: summary(build.timeouts), frameGapMs: summary(build.frames) },
      duringSend: { setTimeout0DelayMs: summary(send.timeouts), frameGapMs: summary(send.frames) },
    })),
  };
  console.log(JSON.stringify(report, null, 2));
  const medianBuild = runs.map((r) => r.build.ms).sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  console.log(`800-input build + sign in the window: ${medianBuild.toFixed(0)} ms (median of ${RUNS})   native floor (libsecp256k1 800 BIP340 sign+verify): ${floorMs} ms   ratio ${(medianBuild / floorMs).toFixed(1)}x`);
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
  await ledger.stop();
}
