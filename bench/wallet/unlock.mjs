// Unlocking an empty wallet stored before its addresses were kept, so that it is scanned, in the page
// (headless Chromium, local devnet ledger): from the click on "Unlock" until the address count reads "0 of 480 known addresses hold funds", beside its floor, the scan's
// pauses plus the same 480 balance lookups made batch after batch with nothing else in between.
import * as w from '../../page/wallet/wallet.js';
import { SCAN_BATCH, SCAN_PAUSE_MS } from '../../page/src/state/scan.js';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import { DIST_DIR, launchBrowser, serveStatic } from '../../tests/lib/browser.mjs';

const RUNS = 3;
const PASSWORD = 'bench password 1';
const PHRASE = w.makeMnemonic();
const DONE_TEXT = '0 of 480 known addresses hold funds';

const addresses = [];
for (const derive of [w.deriveRange, w.deriveRangeLegacy]) {
  for (const chain of [0, 1]) addresses.push(...derive(PHRASE, chain, 0, 120).map((e) => e.addr));
}
const memory = new Map();
w.setKeystoreStorage({ getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => memory.set(k, v), removeItem: (k) => memory.delete(k) });
await w.saveKeystore('hd', new TextEncoder().encode(PHRASE), addresses[0], PASSWORD);
const record = memory.get(w.KEYSTORE_KEY);

const ledger = await startLedger();
const server = await serveStatic(DIST_DIR);
const browser = await launchBrowser();
const balanceRequests = async () =>
  Object.entries((await ledger.control('stats')).byPath).filter(([p]) => p.endsWith('/balance')).reduce((n, [, c]) => n + c, 0);

try {
  const page = await browser.context.newPage();
  await page.addInitScript(([key, value]) => localStorage.setItem(key, value), [w.KEYSTORE_KEY, record]);
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const walls = [];
  const lookups = [];
  const requests = [];
  const opens = [];
  for (let run = 0; run < RUNS; run++) {
    await page.goto('about:blank'); // a new document, so the wallet starts locked
    await page.goto(`${server.origin}/index.html#wallet`);
    await page.waitForFunction(() => document.getElementById('app-ver').textContent !== '');
    await page.evaluate(async (url) => (await import('./wallet.js')).setExplorerBase(url), ledger.url);
    await page.fill('#w-pass', PASSWORD);
    const before = await balanceRequests();
    walls.push(await page.evaluate((done) => new Promise((resolve) => {
      const count = document.getElementById('w-addrcount');
      const started = performance.now();
      new MutationObserver(() => count.textContent === done && resolve(performance.now() - started))
        .observe(count, { childList: true, characterData: true, subtree: true });
      document.getElementById('w-unlock-btn').click();
    }), DONE_TEXT));
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'Unlocked.');
    await page.waitForTimeout(300); // any late scan would show in the count
    requests.push((await balanceRequests()) - before);
    // The floor's lookups: the same 480 requests, 24 at a time, without derivation or pauses.
    lookups.push(await page.evaluate(async ([url, addrs, batch]) => {
      const started = performance.now();
      for (let i = 0; i < addrs.length; i += batch) {
        await Promise.all(addrs.slice(i, i + batch).map((a) => fetch(`${url}/addresses/${encodeURIComponent(a)}/balance`).then((r) => r.json())));
      }
      return performance.now() - started;
    }, [ledger.url, addresses, SCAN_BATCH]));
    opens.push(await page.evaluate(async (pass) => {
      const lib = await import('./wallet.js');
      const started = performance.now();
      await lib.loadKeystore(pass);
      return performance.now() - started;
    }, PASSWORD));
  }
  const pauses = (addresses.length / SCAN_BATCH) * SCAN_PAUSE_MS;
  const floor = pauses + median(lookups);
  console.log(`unlock of an empty wallet to "${DONE_TEXT}": ${median(walls).toFixed(0)} ms (median of ${RUNS})`
    + `   floor (20 pauses of ${SCAN_PAUSE_MS} ms + lookups ${median(lookups).toFixed(0)} ms): ${floor.toFixed(0)} ms`
    + `   ratio ${(median(walls) / floor).toFixed(2)}x`);
  console.log(`  of which keystore open (PBKDF2 210000 rounds): ${median(opens).toFixed(0)} ms; balance requests seen by the ledger per unlock: ${requests.join(', ')}`);
} finally {
  await browser.close();
  await server.close();
  await ledger.stop();
}
