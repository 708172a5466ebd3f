// Browser mode against a devnet explorer ledger: the dashboard's network figures, ticker and footer,
// and the host-only parts of the dashboard and the network screen as they read without the host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startLedger } from '../crosscheck/ledger-process.mjs';
import { routeExplorer } from '../lib/browser.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';

let ledger;
const suite = browserSuite({ start: async () => [(ledger = await startLedger())] });

async function openPage(t, hash = '') {
  const dagRequests = [];
  const { page, errors } = await suite.open(t, {
    hash,
    prepare: async (tab) => {
      tab.on('request', (r) => r.url().endsWith('/info/blockdag') && dagRequests.push(Date.now()));
      await routeExplorer(tab, ledger.url);
    },
  });
  return { page, errors, dagRequests };
}

const texts = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).textContent), ids);
const dots = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).className), ids);
const blueScore = async () => (await (await fetch(`${ledger.url}/info/virtual-chain-blue-score`)).json()).blueScore;

test('network figures from the ledger fill the dashboard, the ticker and the footer', async (t) => {
  await ledger.control('faults', { reset: true });
  const low = await blueScore();
  const { page, errors } = await openPage(t);
  await page.waitForFunction(() => document.getElementById('d-diff').textContent !== '-');
  const high = await blueScore();
  const [diff, tkDiff, hash, tkHash, height, tkHeight, status] = await texts(page, ['d-diff', 'tk-diff', 'd-hash', 'tk-hash', 'd-height', 'tk-height', 'net-status']);
  // The ledger's difficulty is 1,250,000: an estimated 2.5 MH/s.
  assert.deepEqual([diff, tkDiff, hash, tkHash], ['1,250,000', '1,250,000', '2.50 MH/s', '2.50 MH/s']);
  assert.equal(tkHeight, height);
  assert.match(height, /^\d{1,3}(,\d{3})*$/);
  const shown = Number(height.replaceAll(',', ''));
  assert.ok(shown >= low && shown <= high, `height ${shown} within ${low}..${high}`);
  assert.equal(status, 'Connected to network');
  assert.deepEqual(await dots(page, ['net-dot']), ['dot g']);
  assert.deepEqual(errors, []);

  // Blue score refused (three attempts) while the DAG answers: "-" everywhere, still connected.
  await ledger.control('faults', { next: ['pass', 500, 500, 500] });
  await page.click('#nav-dash');
  await page.waitForFunction(() => document.getElementById('d-height').textContent === '-');
  assert.deepEqual(await texts(page, ['tk-height', 'd-diff', 'net-status']), ['-', '1,250,000', 'Connected to network']);

  // Explorer down: the footer says so, every figure keeps its text.
  await ledger.control('faults', { next: [500, 500, 500] });
  await page.click('#nav-dash');
  await page.waitForFunction(() => document.getElementById('net-status').textContent === 'Network unreachable');
  assert.deepEqual(await dots(page, ['net-dot']), ['dot r']);
  assert.deepEqual(await texts(page, ['d-diff', 'tk-hash', 'd-height']), ['1,250,000', '2.50 MH/s', '-']);
  assert.match(await texts(page, ['d-net-age']).then(([age]) => age), /^Network figures as of \d\d:\d\d: the explorer cannot be reached\.$/);

  // The next good read clears the marker.
  await ledger.control('faults', { reset: true });
  await page.click('#nav-dash');
  await page.waitForFunction(() => document.getElementById('net-status').textContent === 'Connected to network');
  assert.deepEqual(await texts(page, ['d-net-age']), ['']);
});

test('a slow explorer gets one network refresh at a time, however often the dashboard renders', async (t) => {
  await ledger.control('faults', { reset: true, latencyMs: 1500 });
  t.after(() => ledger.control('faults', { reset: true }));
  const { page, dagRequests } = await openPage(t);
  for (let i = 0; i < 4; i++) await page.click('#nav-dash');
  await page.waitForFunction(() => document.getElementById('d-diff').textContent !== '-', null, { timeout: 10000 });
  await page.waitForTimeout(2000); // the render that came during the first refresh is served right after it
  assert.equal(dagRequests.length, 2, 'the first refresh and one follow-up, never several side by side');
});

test('browser mode: the host-only cards and the network screen say what runs without the host', async (t) => {
  const { page, errors } = await openPage(t);
  const dash = await texts(page, ['d-mode', 'd-sync', 'd-sync-detail', 'd-mining', 'd-mine-detail', 'd-nn', 'd-nn-detail']);
  assert.deepEqual(dash, [
    'Browser · wallet only', 'Light mode', 'Wallet runs on the public network. Start mining to run a full Talvo node.',
    'Off', 'Solo or pool. kHeavyHash.', 'Off', 'Help decentralize the chain.',
  ]);
  assert.deepEqual(await dots(page, ['d-sync-dot', 'd-mine-dot', 'd-nn-dot']), ['dot g', 'dot r', 'dot r']);
  assert.equal(await page.$eval('#d-sync-bar', (bar) => bar.hidden), true, 'no node, no sync bar');

  await page.click('#nav-network');
  const figures = ['nn-state', 'nn-detail', 'nn-mode', 'nn-peers', 'nn-uptime', 'nn-reach', 'nn-disk'];
  const atLoad = await texts(page, figures);
  assert.deepEqual(atLoad, ['Not running', 'Off. Choose a node type below to start contributing.', '-', '-', '-', '-', 'checking…']);
  const nodeType = await page.$eval('#nn-start', (b) => {
    const card = b.closest('.card');
    return [card.querySelector('.only-note') !== null, b.getAttribute('aria-disabled')];
  });
  assert.deepEqual(nodeType, [true, 'true']);

  // The segments still switch the descriptions, with no disk reading.
  await page.click('#nn-seg-archival');
  const shown = () => page.evaluate(() => ['nn-desc-pruned', 'nn-desc-archival'].map((id) => !document.getElementById(id).hidden));
  assert.deepEqual(await shown(), [false, true]);
  await page.click('#nn-seg-pruned');
  assert.deepEqual(await shown(), [true, false]);

  await page.press('#nn-stop', 'Enter'); // marked disabled, still focusable
  assert.equal(await page.$eval('#toast', (el) => el.className), 'toast', 'Stop does nothing');
  await page.press('#nn-start', 'Enter');
  assert.deepEqual(await page.$eval('#toast', (el) => [el.className, el.textContent]), ['toast show err', 'Running a node needs the desktop app.']);
  await page.click('#nav-network');
  assert.deepEqual(await texts(page, figures), atLoad, 'the figures keep their load-time texts');
  assert.equal(await page.$eval('#nn-node-log', (el) => el.hidden), true);
  assert.deepEqual(errors, []);
});

test('the wallet card follows the open account: balance and short address, "Locked" or "No wallet"', async (t) => {
  const { page, errors } = await openPage(t);
  assert.deepEqual(await texts(page, ['d-bal', 'd-addr']), ['-', 'No wallet']);
  const addr = `talvo:${'q'.repeat(30)}${'p'.repeat(25)}zzzzzz`;
  await page.evaluate((a) => globalThis.__talvoDevnet.setAccount({ primaryAddr: a, total: 123456789012n }), addr);
  assert.deepEqual(await texts(page, ['d-bal', 'd-addr']), ['1,234.56789012', `${addr.slice(0, 24)}…zzzzzz`]);
  await page.evaluate(() => {
    localStorage.setItem('talvo_keystore_v2', '{}');
    globalThis.__talvoDevnet.setAccount(null);
  });
  assert.deepEqual(await texts(page, ['d-bal', 'd-addr']), ['-', 'Locked']);
  await page.evaluate(() => localStorage.removeItem('talvo_keystore_v2'));
  assert.deepEqual(errors, []);
});
