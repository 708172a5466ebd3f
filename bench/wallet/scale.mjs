// A miner's wallet at scale: time and memory per operation for a wallet of 1,000, 10,000 and 100,000
// coins of 1 TVO, on one address and spread over 2,000 addresses, in the page (headless Chromium)
// against the devnet ledger. Prints one table, so the growth shows.
//   unlock ms       click on Unlock until the balance figure shows (the addresses already discovered)
//   review ... ms   click on Send until the review is open, for 1 TVO and for an 800-input send
//   send ms         OK in the review of an 800-input send until its toast
//   gap ms          the largest frame gap while the reviews and the sends ran
//   choice ms       the coin choice alone (sendRequest, 800 TVO from mixed coins), in node
//   heap MB         the page's JavaScript heap after the send, above an empty wallet's
//   refresh KB      bytes the explorer sent for one press on Refresh
//   send KB         bytes the explorer sent from Send to the send's toast
// Usage: node bench/wallet/scale.mjs [largest coin count] [layouts: 1,2000]
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import { DIST_DIR, launchBrowser, serveStatic } from '../../tests/lib/browser.mjs';
import { SAMPLE_LOOP } from '../lib/page-timing.mjs';
import { median } from './timing.mjs';

const LARGEST = Number(process.argv[2] ?? 100000);
const SIZES = [1000, 10000, 100000].filter((n) => n <= LARGEST);
const SPREAD = 2000;
const LAYOUTS = (process.argv[3] ?? `1,${SPREAD}`).split(',').map(Number);
const COIN = 100000000n;
const PASSWORD = 'bench password 1';
const SEND_INPUTS = 800;
const PAYEE = w.encodeAddress('talvo', new Uint8Array(32).fill(9), 0);
const QUIET_MS = 800;

const server = await serveStatic(DIST_DIR);
const browser = await launchBrowser();

/** The record of a wallet whose discovery found `addresses` used receive addresses. */
async function storedWallet(phrase, addresses) {
  const memory = new Map();
  w.setKeystoreStorage({ getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => memory.set(k, v), removeItem: (k) => memory.delete(k) });
  const used = Array.from({ length: addresses }, (_, i) => `s0:${i}`);
  await w.saveKeystore('hd', new TextEncoder().encode(phrase), w.deriveRange(phrase, 0, 0, 1)[0].addr, PASSWORD, { known: { used, issued: 1 } });
  return memory.get(w.KEYSTORE_KEY);
}

/** Bytes of every explorer answer the page reads while `action` runs and until it is quiet. */
async function bytesOf(page, ledgerUrl, action) {
  let bytes = 0;
  let last = Date.now();
  const count = async (request) => {
    if (!request.url().startsWith(ledgerUrl)) return;
    const sizes = await request.sizes().catch(() => null);
    bytes += sizes?.responseBodySize ?? 0;
    last = Date.now();
  };
  page.on('requestfinished', count);
  const result = await action();
  while (Date.now() - last < QUIET_MS) await new Promise((r) => setTimeout(r, 100));
  page.off('requestfinished', count);
  return { result, kb: Math.round(bytes / 1024) };
}

const heapMb = async (page) => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize / 2 ** 20;
};

/** Opens the stored wallet on a fresh tab: gives the page and the ms from Unlock to the balance figure. */
async function unlock(record, ledgerUrl) {
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.evaluate(([key, value]) => { localStorage.clear(); localStorage.setItem(key, value); }, [w.KEYSTORE_KEY, record]);
  await page.goto('about:blank'); // a new document, which reads the stored wallet
  await page.goto(`${server.origin}/index.html#wallet`);
  await page.waitForFunction(() => document.getElementById('app-ver').textContent !== '');
  await page.evaluate(async (url) => {
    const lib = await import('./wallet.js');
    lib.setExplorerBase(url);
    lib.setSigningTimeLimit(600000);
  }, ledgerUrl);
  await page.fill('#w-pass', PASSWORD);
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const bal = document.getElementById('w-bal');
    const started = performance.now();
    new MutationObserver(() => /^[0-9]/.test(bal.textContent) && resolve(performance.now() - started))
      .observe(bal, { childList: true, characterData: true, subtree: true });
    document.getElementById('w-unlock-btn').click();
  }));
  return { page, ms };
}

// A send through the card, in the page: ms from Send to the review, from OK to the toast, the largest
// frame gap meanwhile, and the toast.
const SEND_SCRIPT = `async ([to, amount]) => { ${SAMPLE_LOOP}
  const toast = document.getElementById('toast');
  toast.textContent = '';
  document.getElementById('w-to').value = to;
  document.getElementById('w-amt').value = amount;
  const dialog = document.getElementById('modal');
  let reviewMs, sendMs;
  const run = (async () => {
    let t = performance.now();
    document.getElementById('w-send-btn').click();
    while (!dialog.open && !toast.textContent) await new Promise((ok) => setTimeout(ok, 5));
    reviewMs = performance.now() - t;
    if (!dialog.open) return;
    t = performance.now();
    document.getElementById('modal-ok').click();
    while (!toast.textContent) await new Promise((ok) => setTimeout(ok, 5));
    sendMs = performance.now() - t;
  })();
  const { frames } = await sample(run);
  return { reviewMs, sendMs, gapMs: Math.max(0, ...frames), toast: toast.textContent };
}`;
const sendThroughCard = (page, amount) => page.evaluate(`(${SEND_SCRIPT})(${JSON.stringify([PAYEE, amount])})`);

/** The coin choice alone for `n` coins over `addresses` addresses: amounts of 1 TVO with a few large and small ones mixed in. */
function coinChoiceMs(n, addresses) {
  const owners = Array.from({ length: addresses }, (_, i) => w.encodeAddress('talvo', new Uint8Array(32).fill(i % 251).map((b, k) => (k === 0 ? i >> 8 : b)), 0));
  const coins = new Map(owners.map((o) => [o, []]));
  for (let i = 0; i < n; i++) {
    const amount = i % 97 === 0 ? COIN * 50n : i % 13 === 0 ? COIN / 7n : COIN + BigInt(i % 1000);
    coins.get(owners[i % addresses]).push({
      outpoint: { transactionId: (i.toString(16).padStart(8, '0')).repeat(8), index: 0 },
      utxoEntry: { amount, blockDaaScore: 1000n, scriptPublicKey: { version: 0, scriptPublicKey: '20' + '11'.repeat(32) + 'ac' } },
    });
  }
  const keys = new Map(owners.map((o) => [o, new Uint8Array(32).fill(1)]));
  return median(() => w.sendRequest(keys, owners[0], PAYEE, 800n * COIN, w.FEE_DRIB, coins, 100000n), 3);
}

const rows = [];
try {
  // The empty wallet's heap: the figure the others are measured above.
  const emptyPhrase = w.makeMnemonic();
  const emptyLedger = await startLedger({ funds: [] });
  const empty = await unlock(await storedWallet(emptyPhrase, 1), emptyLedger.url);
  const emptyHeap = await heapMb(empty.page);
  await empty.page.close();
  await emptyLedger.stop();

  for (const n of SIZES) {
    for (const addresses of LAYOUTS) {
      const phrase = w.makeMnemonic();
      const perAddress = Math.ceil(n / addresses);
      const started = Date.now();
      const ledger = await startLedger({
        funds: [{ phrase, index: 0, addresses, coins: [{ amount: String(COIN), count: perAddress, perTransaction: 1 }] }],
      });
      const ledgerStartMs = Date.now() - started;
      const { page, ms: unlockMs } = await unlock(await storedWallet(phrase, addresses), ledger.url);
      await page.waitForTimeout(QUIET_MS);
      const refresh = await bytesOf(page, ledger.url, () => page.click('#w-refresh-btn'));
      const small = await sendThroughCard(page, '1');
      // The refresh after the small send runs first, so the big one's bytes are its own.
      await page.waitForTimeout(4000);
      const big = await bytesOf(page, ledger.url, () => sendThroughCard(page, `${SEND_INPUTS - 1}.5`));
      const heap = await heapMb(page);
      await page.close();
      await ledger.stop();
      rows.push({
        coins: n, addresses, 'ledger start ms': ledgerStartMs, 'unlock ms': Math.round(unlockMs),
        'review 1 TVO ms': Math.round(small.reviewMs ?? NaN), 'review 800 ms': Math.round(big.result.reviewMs ?? NaN), 'send ms': Math.round(big.result.sendMs ?? NaN),
        'gap ms': Math.round(Math.max(small.gapMs, big.result.gapMs)), 'choice ms': Math.round(coinChoiceMs(n, addresses)),
        'heap MB': Math.round(heap - emptyHeap), 'refresh KB': refresh.kb, 'send KB': big.kb,
        toasts: `${small.toast.slice(0, 20)} / ${big.result.toast.slice(0, 40)}`,
      });
      console.error(JSON.stringify(rows.at(-1)));
    }
  }
} finally {
  await browser.close();
  await server.close();
}
console.table(rows);
