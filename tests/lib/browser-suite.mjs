// The set-up every browser-mode test file shares: its services, the page folder served, one headless
// browser, a fresh tab per test, and the teardown of all of it.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before } from 'node:test';
import { DIST_DIR, buildTestPage, launchBrowser, serveStatic } from './browser.mjs';

/**
 * Registers the file's before and after hooks. Before its tests: `start()` starts the file's services and
 * gives them (each with stop()); `profile()`, when given, builds a test page with these members over the
 * devnet profile instead of serving the build's page; then the page is served and a browser launched.
 * Gives the suite: `server` and `browser` once the tests run, and `open(t, options)` for a tab.
 */
export function browserSuite({ start = async () => [], profile } = {}) {
  const suite = { open: (t, options) => openPage(t, suite, options) };
  let services = [];
  let pageDir;
  before(async () => {
    services = await start();
    if (profile) pageDir = await buildTestPage(profile());
    suite.server = await serveStatic(pageDir ?? DIST_DIR);
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
    await Promise.all(services.map((service) => service?.stop()));
    if (pageDir) rmSync(pageDir, { recursive: true, force: true });
  });
  return suite;
}

/**
 * The page on a fresh tab at `hash` with exactly `storage` in local storage; `prepare(page)` runs before
 * the page loads. Gives { page, errors }: the page's uncaught errors, which fail the test at its end.
 */
async function openPage(t, suite, { hash = '', storage = {}, prepare } = {}) {
  const page = await suite.browser.context.newPage();
  t.after(() => page.close());
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  t.after(() => assert.deepEqual(errors, []));
  await prepare?.(page);
  await page.addInitScript((stored) => {
    if (location.protocol === 'about:') return; // a blank tab has no storage of its own
    localStorage.clear();
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, storage);
  await page.goto(`${suite.server.origin}/index.html${hash}`);
  await page.waitForFunction(() => document.getElementById('app-ver').textContent !== '');
  return { page, errors };
}
