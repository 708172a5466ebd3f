// The page frame in a plain browser (browser mode): no host bridge, every native action out of reach.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { EXPLORER_API, OUT_DIR } from '../lib/browser.mjs';
import { browserSuite } from '../lib/browser-suite.mjs';

const SCREENS = ['dash', 'wallet', 'mining', 'network', 'earn'];
const suite = browserSuite();

/** Opens the page with the given local storage; records errors, requests, CSP violations and bridge reads. */
async function openPage(t, { hash = '', storage = {}, clock = false } = {}) {
  const requests = [];
  const consoleErrors = []; // a test may cause one on purpose (a refused inline script)
  const { page, errors } = await suite.open(t, {
    hash,
    storage,
    prepare: async (tab) => {
      // A service that is not running (the Earn screen's runner and coordinator) is the page's to handle.
      tab.on('console', (m) => m.type() === 'error' && !m.text().startsWith('Failed to load resource:') && consoleErrors.push(m.text()));
      tab.on('request', (r) => requests.push(r.url()));
      if (clock) await tab.clock.install();
      // The dashboard asks the explorer at once; a fixed answer keeps these frame checks off the network.
      const figures = { difficulty: 1, virtualDaaScore: 1, blockCount: 1, blueScore: 1 };
      await tab.route(`${EXPLORER_API}/**`, (route) => route.fulfill({ json: figures, headers: { 'access-control-allow-origin': '*' } }));
      await tab.addInitScript(() => {
        if (location.protocol === 'about:') return;
        window.__csp = [];
        document.addEventListener('securitypolicyviolation', (e) => window.__csp.push(`${e.violatedDirective} ${e.blockedURI}`));
        let reads = 0;
        Object.defineProperty(window, '__HOST__', { get: () => void reads++, configurable: true });
        window.__hostReads = () => reads;
        // Every state the toast passes through, so a test can ask for one that is already over.
        window.__toasts = [];
        new MutationObserver(() => {
          const el = document.getElementById('toast');
          const state = el && `${el.className}|${el.textContent}`;
          if (state && state !== window.__toasts.at(-1)) window.__toasts.push(state);
        }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      });
    },
  });
  return { page, seen: { get errors() { return [...errors, ...consoleErrors]; }, requests } };
}

async function visit(page, hash) {
  await page.goto('about:blank'); // a new document even when only the fragment differs
  await page.goto(`${suite.server.origin}/index.html${hash}`);
  await page.waitForFunction(() => document.getElementById('app-ver').textContent !== '');
}

const shown = (page) =>
  page.evaluate((screens) => ({
    sections: screens.filter((s) => document.getElementById(`tab-${s}`).checkVisibility()),
    selected: screens.filter((s) => document.getElementById(`nav-${s}`).classList.contains('on')),
    current: screens.filter((s) => document.getElementById(`nav-${s}`).getAttribute('aria-current') === 'page'),
  }), SCREENS);

const toastState = (page) => page.$eval('#toast', (el) => ({ cls: el.className, text: el.textContent }));

test('the address fragment picks the first screen only when it is exactly a screen name', async (t) => {
  const cases = [['#network', 'network'], ['#earn', 'earn'], ['#Network', 'dash'], ['#', 'dash'], ['', 'dash'], ['#mining2', 'dash']];
  const { page } = await openPage(t);
  for (const [hash, screen] of cases) {
    await visit(page, hash);
    assert.deepEqual(await shown(page), { sections: [screen], selected: [screen], current: [screen] }, `fragment "${hash}"`);
  }
});

test('navigation shows exactly one screen and marks its entry', async (t) => {
  const { page, seen } = await openPage(t);
  for (const screen of [...SCREENS, 'dash', 'dash']) {
    await page.click(`#nav-${screen}`);
    assert.deepEqual(await shown(page), { sections: [screen], selected: [screen], current: [screen] });
  }
  assert.equal(await page.evaluate(() => location.hash), '', 'switching screens leaves the fragment alone');
  assert.deepEqual(seen.errors, []);
});

test('each screen opens at its top, whatever the scroll position the last one was left at', async (t) => {
  const { page } = await openPage(t);
  await page.setViewportSize({ width: 1000, height: 560 });
  // The screens' scrolling ancestor: scrolled to its end, or read.
  const scroller = (toEnd) => page.evaluate((end) => {
    let el = document.getElementById('tab-mining').parentElement;
    while (!['auto', 'scroll'].includes(getComputedStyle(el).overflowY)) el = el.parentElement;
    if (end) el.scrollTop = el.scrollHeight;
    return el.scrollTop;
  }, toEnd);
  await page.click('#nav-mining');
  await page.click('#mode-pool');
  for (const screen of ['network', 'mining', 'earn', 'dash', 'wallet', 'mining']) {
    assert.ok((await scroller(true)) > 0, `the screen before ${screen} scrolls`);
    await page.click(`#nav-${screen}`);
    assert.equal(await scroller(false), 0, screen);
  }
});

test('browser mode: mode line, desktop-only cards marked, no bridge use, no outside request, clean policy', async (t) => {
  const { page, seen } = await openPage(t);
  for (const screen of SCREENS) await page.click(`#nav-${screen}`);
  await page.click('#nav-dash');
  const view = await page.evaluate(() => ({
    mode: document.getElementById('d-mode').textContent,
    version: document.getElementById('app-ver').textContent,
    sync: document.getElementById('d-sync').textContent,
    syncDot: document.getElementById('d-sync-dot').className,
    desktopOnly: [...document.querySelectorAll('.desktop-only')].map((card) => ({
      title: card.querySelector('.k').textContent,
      note: card.querySelector('.k + .only-note')?.textContent,
      opacity: getComputedStyle(card).opacity,
      fieldsOff: [...card.querySelectorAll('input, select')].every((f) => f.disabled),
      buttonsOff: [...card.querySelectorAll('button[id]')].filter((b) => b.getAttribute('aria-disabled') === 'true').map((b) => b.id),
    })),
    links: [...document.querySelectorAll('footer a')].map((a) => [a.textContent, a.target, a.protocol]),
    csp: window.__csp,
    hostReads: window.__hostReads(),
  }));
  assert.equal(view.mode, 'Browser · wallet only');
  assert.equal(view.version, '2.3.0');
  assert.deepEqual([view.sync, view.syncDot], ['Light mode', 'dot g']);
  // Each says why it cannot act; its fields are off, its start and stop buttons marked off (they still
  // answer why); the endpoint copy and the node type segments still work; nothing is dimmed.
  const note = 'Desktop app only: in a browser this card cannot start or stop anything.';
  assert.deepEqual(view.desktopOnly, [
    { title: 'Solo · GPU / CPU', note, opacity: '1', fieldsOff: true, buttonsOff: ['m-gpu-start', 'm-gpu-stop'] },
    { title: 'Solo · ASIC (built-in stratum)', note, opacity: '1', fieldsOff: true, buttonsOff: ['m-asic-start', 'm-asic-stop'] },
    { title: 'GPU engine (optional)', note, opacity: '1', fieldsOff: true, buttonsOff: ['p-browse', 'p-start', 'p-stop'] },
    { title: 'Node type', note, opacity: '1', fieldsOff: true, buttonsOff: ['nn-start', 'nn-stop'] },
  ]);
  assert.deepEqual(view.links.map(([text, target]) => [text, target]), [['Website', '_blank'], ['Explorer', '_blank'], ['Web wallet', '_blank']]);
  for (const [text, , protocol] of view.links) assert.match(protocol, /^https?:$/, `${text} link`);
  assert.deepEqual(view.csp, []);
  assert.equal(view.hostReads, 1, 'the bridge is looked up once at start and never used');
  // Only the page's own files and the web services the page is allowed to reach (its policy's connect-src).
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  const services = policy.match(/connect-src ([^;]*)/)[1].split(' ').filter((src) => /^https?:\/\/[^*]+$/.test(src));
  services.push('http://localhost:11434'); // the Earn screen looks for a model runner at its default address
  assert.deepEqual(seen.requests.filter((url) => ![suite.server.origin, ...services].includes(new URL(url).origin)), []);
  assert.deepEqual(seen.errors, []);

  mkdirSync(OUT_DIR, { recursive: true });
  await page.screenshot({ path: join(OUT_DIR, 'dashboard-browser.png') });
});

test('the policy refuses inline script and inline style; the page itself needs neither and is styled by its sheet', async (t) => {
  const { page } = await openPage(t);
  const result = await page.evaluate(async () => {
    const before = [...window.__csp];
    const s = document.createElement('script');
    s.textContent = 'window.__ran = true';
    document.body.append(s);
    const sheet = document.createElement('style');
    sheet.textContent = '#toast{z-index:7}';
    document.head.append(sheet);
    const box = document.createElement('div');
    box.setAttribute('style', 'position:fixed;z-index:8');
    document.body.append(box);
    await new Promise((ok) => setTimeout(ok, 50));
    const z = (el) => getComputedStyle(el).zIndex;
    return { before, ran: window.__ran === true, toast: z(document.getElementById('toast')), box: z(box), csp: window.__csp };
  });
  assert.deepEqual(result.before, [], 'the page broke its policy while loading');
  assert.equal(result.ran, false);
  assert.equal(result.toast, '100', 'the stylesheet applies and an inline <style> does not');
  assert.equal(result.box, 'auto', 'a style attribute does not apply');
  assert.match(result.csp.join(), /script-src/);
  assert.match(result.csp.join(), /style-src/);
});

test('a toast shows, hides after 3.6 s, and a newer toast gets its full time', async (t) => {
  const { page } = await openPage(t, { hash: '#earn', clock: true });
  await page.click('#earn-toggle'); // no wallet open: the guard toasts and opens the wallet
  const wanted = { cls: 'toast show err', text: 'Open your wallet first, so your rewards have a home.' };
  assert.deepEqual(await toastState(page), wanted);
  assert.deepEqual((await shown(page)).sections, ['wallet']);
  assert.equal(await page.isChecked('#earn-toggle'), false);

  await page.clock.runFor(2000);
  await page.$eval('#earn-toggle', (box) => box.click());
  await page.clock.runFor(2000); // past the first toast's end
  assert.deepEqual(await toastState(page), wanted);
  await page.clock.runFor(1700);
  assert.equal((await toastState(page)).cls, 'toast');
});

test('a shown toast never takes the click meant for what it covers', async (t) => {
  const { page } = await openPage(t, { hash: '#earn' });
  await page.click('#earn-toggle'); // no wallet open: the guard toasts
  await page.waitForFunction(() => document.getElementById('toast').className.includes('show'));
  const hit = await page.$eval('#toast', (el) => {
    const box = el.getBoundingClientRect();
    return el.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
  });
  assert.equal(hit, false);
});

test('a stored Earn switch waits for a wallet at start without a toast, and the fragment still decides the screen', async (t) => {
  const { page, seen } = await openPage(t, { hash: '#network', storage: { talvo_earn: '1' } });
  await page.waitForFunction(() => document.getElementById('tab-network').checkVisibility());
  assert.equal(await page.evaluate(() => window.__toasts.filter((toast) => toast.includes('Open your wallet first')).length), 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '1');
  assert.equal(await page.isChecked('#earn-toggle'), false);
  assert.deepEqual((await shown(page)).sections, ['network']);
  assert.deepEqual(seen.errors, []);
});

test('stored pool settings restore the pool address and worker only; an old record loses its password at start', async (t) => {
  const record = JSON.stringify({ url: 'stratum+tcp://pool.test:5555', wallet: 'talvo:qqq', worker: 'rig7' });
  const withPass = JSON.stringify({ url: 'stratum+tcp://pool.test:5555', wallet: 'talvo:qqq', worker: 'rig7', pass: 'secret' });
  // [stored, fields after start, record after start]
  const cases = [
    [withPass, ['stratum+tcp://pool.test:5555', '', 'rig7', ''], record],
    [record, ['stratum+tcp://pool.test:5555', '', 'rig7', ''], record],
    ['{"url":', ['', '', '', ''], '{"url":'], // a damaged record is ignored
    ['null', ['', '', '', ''], 'null'],
  ];
  for (const [stored, fields, kept] of cases) {
    const { page, seen } = await openPage(t, { storage: { talvo_pool_cfg: stored } });
    const values = await page.evaluate(() => ['p-url', 'p-wallet', 'p-worker', 'p-pass'].map((id) => document.getElementById(id).value));
    assert.deepEqual(values, fields, stored);
    assert.equal(await page.evaluate(() => localStorage.getItem('talvo_pool_cfg')), kept, stored);
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});
