// The set-up every window test file shares: its services, a fresh home, WebKitWebDriver, the host window
// in a session, the page reads most tests make, and the teardown of all of it.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { OUT_DIR } from './browser.mjs';
import { fakeSystemHandler, hostCopy, newSession, startDriver, tempHome, waitFor } from './webdriver.mjs';

/** How long a busy machine may take from a new session to the page's first script (it fills in the version). */
const PAGE_START_MS = 30000;

/** Waits until the page in `session` runs its scripts. */
export const pageStarted = (session) =>
  waitFor(() => session.execute("return document.getElementById('app-ver')?.textContent"), PAGE_START_MS, 'the page to start');

/**
 * Starts the host window on a fresh home and waits for its page, after `start()` has started the test's
 * services and given them (each with stop(); they stop after the window closes). `env` (or `env(home)`)
 * joins the driver's environment (the host inherits it), `args` are the host's; `copy` runs a copy of the
 * host whose tool folder (`tools`/bin) the test fills; `systemHandler` records the links handed to the
 * system (`opened()`); `session: false` starts only the driver. Gives { home, driver, session, tools,
 * opened, text(id), waitText(id, wanted, ms), screenshot(t, name), close() }.
 */
export async function openWindow({
  start = async () => [], env = {}, args, copy = false, systemHandler = false, session: withSession = true,
} = {}) {
  const home = tempHome();
  const w = { home, tools: join(home.root, 'app') };
  let services = [];
  w.close = async () => {
    await w.session?.end();
    await w.driver?.stop();
    await Promise.all(services.map((service) => service?.stop()));
    home.remove();
  };
  try {
    services = await start();
    if (systemHandler) w.opened = fakeSystemHandler(home);
    const binary = copy ? hostCopy(w.tools) : undefined;
    w.driver = await startDriver({ ...home.env, ...(typeof env === 'function' ? env(home) : env) });
    if (withSession) {
      w.session = await newSession(w.driver, { ...(binary && { binary }), ...(args && { args }) });
      await pageStarted(w.session);
    }
  } catch (e) {
    await w.close();
    throw e;
  }
  w.text = (id) => w.session.execute('return document.getElementById(arguments[0]).textContent', [id]);
  w.waitText = async (id, wanted, ms = 15000) => {
    try {
      await waitFor(async () => (await w.text(id)) === wanted, ms, `${id} to read ${JSON.stringify(wanted)}`);
    } catch (e) {
      throw new Error(`${e.message}; it reads ${JSON.stringify(await w.text(id))}`);
    }
  };
  /** Saves the window as tests/out/<name>.png: a picture for reviewers, not a check, so a failure is only noted. */
  w.screenshot = async (t, name) => {
    try {
      const shot = await fetch(`${w.driver.url}/session/${w.session.id}/screenshot`, { signal: AbortSignal.timeout(20000) });
      mkdirSync(OUT_DIR, { recursive: true });
      writeFileSync(join(OUT_DIR, `${name}.png`), Buffer.from((await shot.json()).value, 'base64'));
    } catch (e) {
      t.diagnostic(`no screenshot: ${e.message}`);
    }
  };
  return w;
}

/** openWindow before the enclosing suite's tests, closed after them; the members fill in before the first test. */
export function windowSuite(options) {
  const w = {};
  before(async () => Object.assign(w, await openWindow(options)));
  after(() => w.close?.());
  return w;
}
