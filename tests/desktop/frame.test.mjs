// The page frame in the real host window (desktop mode), driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';

const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

test('desktop mode: full mode line, live desktop-only cards, and footer links leave the window alone', { skip: missingPrerequisite() }, async (t) => {
  const w = await openWindow({ systemHandler: true });
  t.after(w.close);
  const { session, opened, text } = w;
  // WebKit's window snapshot never answers when automation starts before the window's first paints.
  await pause(3000);

  assert.equal(await waitFor(() => text('d-mode').then((m) => m !== '-' && m), 10000, 'the run-mode line'), 'Desktop · full node capable');
  assert.equal(await text('app-ver'), '2.3.0');
  const marked = await session.execute(`return document.querySelectorAll('.only-note, [aria-disabled=true]').length`);
  assert.equal(marked, 0, 'desktop-only cards carry no browser-mode note and no button is marked off in the window');

  await w.screenshot(t, 'dashboard-desktop');

  const pageUrl = await session.url();
  const href = await session.execute(`return document.querySelector('footer a').href`);
  await session.click('footer a'); // "Website", target _blank
  assert.deepEqual(await waitFor(() => opened().length && opened(), 10000, 'the system handler'), [href]);
  assert.equal(await session.url(), pageUrl, 'the window keeps the page');
  assert.equal(await text('d-mode'), 'Desktop · full node capable');
});
