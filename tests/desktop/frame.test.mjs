// The page frame in the real host window (desktop mode), driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { OUT_DIR } from '../lib/browser.mjs';
import { fakeSystemHandler, missingPrerequisite, newSession, startDriver, tempHome, waitFor } from '../lib/webdriver.mjs';

const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

test('desktop mode: full mode line, live desktop-only cards, and footer links leave the window alone', { skip: missingPrerequisite() }, async (t) => {
  const home = tempHome();
  const opened = fakeSystemHandler(home);
  const driver = await startDriver(home.env);
  let session;
  t.after(async () => {
    await session?.end();
    await driver.stop();
    home.remove();
  });
  session = await newSession(driver);
  // WebKit's window snapshot never answers when automation starts before the window's first paints.
  await pause(3000);

  const text = (id) => session.execute(`return document.getElementById(arguments[0])?.textContent ?? null`, [id]);
  assert.equal(await waitFor(() => text('d-mode').then((m) => m !== '-' && m), 10000, 'the run-mode line'), 'Desktop · full node capable');
  assert.equal(await text('app-ver'), '2.3.0');
  const marked = await session.execute(`return document.querySelectorAll('.only-note, [aria-disabled=true]').length`);
  assert.equal(marked, 0, 'desktop-only cards carry no browser-mode note and no button is marked off in the window');

  try {
    const shot = await fetch(`${driver.url}/session/${session.id}/screenshot`, { signal: AbortSignal.timeout(20000) });
    mkdirSync(OUT_DIR, { recursive: true });
    writeFileSync(join(OUT_DIR, 'dashboard-desktop.png'), Buffer.from((await shot.json()).value, 'base64'));
  } catch (e) {
    t.diagnostic(`no screenshot: ${e.message}`); // a picture for reviewers, not a check
  }

  const pageUrl = await session.url();
  const href = await session.execute(`return document.querySelector('footer a').href`);
  await session.click('footer a'); // "Website", target _blank
  assert.deepEqual(await waitFor(() => opened().length && opened(), 10000, 'the system handler'), [href]);
  assert.equal(await session.url(), pageUrl, 'the window keeps the page');
  assert.equal(await text('d-mode'), 'Desktop · full node capable');
});
