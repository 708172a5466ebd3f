// The page frame in the real host window (desktop mode), driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { OUT_DIR } from '../lib/browser.mjs';
import { missingPrerequisite, newSession, startDriver, tempHome, waitFor } from '../lib/webdriver.mjs';

/** Makes a stand-in system browser the default web handler of `home`; it records each URL it is given. */
function fakeSystemBrowser(home) {
  const log = join(home.root, 'opened.txt');
  const script = join(home.root, 'browser.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(home.data, 'applications'));
  writeFileSync(
    join(home.data, 'applications', 'talvo-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(home.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=talvo-test-browser.desktop\nx-scheme-handler/https=talvo-test-browser.desktop\n',
  );
  return () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
}

test('desktop mode: full mode line, live desktop-only cards, and new-window links leave the window alone', { skip: missingPrerequisite() ?? false }, async (t) => {
  const home = tempHome();
  const opened = fakeSystemBrowser(home);
  const driver = await startDriver(home.env);
  const session = await newSession(driver).catch(async (e) => {
    await driver.stop();
    throw e;
  });
  t.after(async () => {
    await session.end();
    await driver.stop();
    home.remove();
  });
  const webdriver = (method, path, body) =>
    fetch(`${driver.url}/session/${session.id}${path}`, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body && JSON.stringify(body),
    }).then((r) => r.json()).then((r) => r.value);

  const text = (id) => session.execute(`return document.getElementById(arguments[0])?.textContent ?? null`, [id]);
  assert.equal(await waitFor(() => text('d-mode').then((m) => m !== '-' && m), 10000, 'the run-mode line'), 'Desktop · full node capable');
  assert.equal(await text('app-ver'), '2.3.0');
  const dimmed = await session.execute(`return document.querySelectorAll('.desktop-only.dimmed').length`);
  assert.equal(dimmed, 0, 'desktop-only cards stay fully visible in the window');

  mkdirSync(OUT_DIR, { recursive: true });
  await new Promise((ok) => setTimeout(ok, 1000)); // the window's snapshot trails the page's last paint
  writeFileSync(join(OUT_DIR, 'dashboard-desktop.png'), Buffer.from(await webdriver('GET', '/screenshot'), 'base64'));

  const pageUrl = await session.url();
  const href = await session.execute(`return document.querySelector('footer a').href`);
  // A real pointer click on the first footer link ("Website").
  const [link] = Object.values(await webdriver('POST', '/element', { using: 'css selector', value: 'footer a' }));
  await webdriver('POST', `/element/${link}/click`, {});
  assert.deepEqual(await waitFor(() => opened().length && opened(), 10000, 'the system browser'), [href]);
  assert.equal(await session.url(), pageUrl, 'the window keeps the page');
  assert.equal(await text('d-mode'), 'Desktop · full node capable');
});
