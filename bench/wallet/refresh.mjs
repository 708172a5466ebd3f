// Balance lookups and time per unlock and per refresh, for an empty wallet and for the README's demo
// wallet, in the page (headless Chromium, local devnet ledger). Unlock: from the click on "Unlock"
// until the balance shows a figure; refresh: from the click on "Refresh" until it shows one again.
// Lookups are the balance requests the ledger saw until the wallet was quiet again.
import { readFileSync } from 'node:fs';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import { DIST_DIR, launchBrowser, serveStatic } from '../../tests/lib/browser.mjs';

const RUNS = 3;
const PASSWORD = 'bench password 1';
const demo = JSON.parse(readFileSync(new URL('../../devnet/ledger/genesis-demo.json', import.meta.url), 'utf8'));
const WALLETS = [
  { name: 'empty wallet', phrase: w.makeMnemonic() },
  { name: 'demo wallet', phrase: demo.funds[0].phrase },
];
const SETTLE_MS = 1500; // a lookup later than this would still be counted in the next figure

const ledger = await startLedger(demo);
const server = await serveStatic(DIST_DIR);
const browser = await launchBrowser();
const balanceRequests = async () =>
  Object.entries((await ledger.control('stats')).byPath).filter(([p]) => p.endsWith('/balance')).reduce((n, [, c]) => n + c, 0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Time from click until w-bal is written with a figure (not "-", "…" or "offline"): a refresh writes
// the figure again even when it did not change.
const clickUntilFigure = (page, button) => page.evaluate((id) => new Promise((resolve) => {
  const bal = document.getElementById('w-bal');
  const started = performance.now();
  new MutationObserver(() => /^[0-9]/.test(bal.textContent) && resolve(performance.now() - started))
    .observe(bal, { childList: true, characterData: true, subtree: true });
  document.getElementById(id).click();
}), button);

async function lookupsOf(action) {
  const before = await balanceRequests();
  const ms = await action();
  let seen = await balanceRequests();
  for (;;) { // quiet once no request came for SETTLE_MS
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const now = await balanceRequests();
    if (now === seen) break;
    seen = now;
  }
  return { ms, lookups: seen - before };
}

try {
  const results = [];
  for (const wallet of WALLETS) {
    const memory = new Map();
    w.setKeystoreStorage({ getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => memory.set(k, v), removeItem: (k) => memory.delete(k) });
    const phrase = new TextEncoder().encode(wallet.phrase);
    await w.saveKeystore('hd', phrase, w.deriveRange(wallet.phrase, 0, 0, 1)[0].addr, PASSWORD);
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/index.html`);
    await page.evaluate(([key, value]) => { localStorage.clear(); localStorage.setItem(key, value); }, [w.KEYSTORE_KEY, memory.get(w.KEYSTORE_KEY)]);
    const unlocks = [];
    const refreshes = [];
    // Run 0 opens the record as it was first stored; the measured runs open it as the last one left it.
    for (let run = 0; run <= RUNS; run++) {
      await page.goto('about:blank'); // a new document, so the wallet starts locked
      await page.goto(`${server.origin}/index.html#wallet`);
      await page.waitForFunction(() => document.getElementById('app-ver').textContent !== '');
      await page.evaluate(async (url) => (await import('./wallet.js')).setExplorerBase(url), ledger.url);
      await page.fill('#w-pass', PASSWORD);
      const unlock = await lookupsOf(() => clickUntilFigure(page, 'w-unlock-btn'));
      const refresh = await lookupsOf(() => clickUntilFigure(page, 'w-refresh-btn'));
      if (run === 0) results.push(`${wallet.name}, first unlock: ${unlock.ms.toFixed(0)} ms, balance lookups ${unlock.lookups}`);
      else {
        unlocks.push(unlock);
        refreshes.push(refresh);
      }
    }
    await page.close();
    for (const [what, runs] of [['unlock', unlocks], ['refresh', refreshes]]) {
      results.push(`${wallet.name}, ${what}: balance shown after ${median(runs.map((r) => r.ms)).toFixed(0)} ms (median of ${RUNS}), `
        + `balance lookups ${runs.map((r) => r.lookups).join(', ')}`);
    }
  }
  for (const line of results) console.log(line);
} finally {
  await browser.close();
  await server.close();
  await ledger.stop();
}
