// The real window and its page: files served from the asset table, a secure origin, a window that never
// leaves the app, and new-window links handed to the system.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { describe, test } from 'node:test';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';

const skip = missingPrerequisite();
const START_PAGE = 'talvo-app://app/index.html';

describe('desktop window and page origin', { skip }, () => {
  const w = windowSuite({ systemHandler: true });

  test('page files come from the asset table with fitting content types and the page policy', async () => {
    const answers = await w.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.all(arguments[0].map((path) => fetch(path).then((r) =>
         [r.status, r.headers.get('content-type'), r.headers.get('content-security-policy')])))
         .then(done, (e) => done(String(e)));`,
      [['/index.html', '/style.css', '/app.js', '/wallet.js', '/crypto-bundle.mjs', '/logo.svg', '/missing.js', '/']],
    );
    assert.deepEqual(
      answers.map(([status, type]) => [status, status === 200 ? type.split(';')[0] : null]),
      [
        [200, 'text/html'], [200, 'text/css'], [200, 'text/javascript'], [200, 'text/javascript'], [200, 'text/javascript'],
        [200, 'image/svg+xml'], [404, null], [404, null],
      ],
    );
    // The meta tag covers index.html alone; the header also covers the signing worker (wallet.js) and
    // any page file opened as a document.
    const meta = await w.session.execute(
      `return document.querySelector('meta[http-equiv="Content-Security-Policy"]').content`,
    );
    assert.match(meta, /^default-src 'self'; script-src 'self';/);
    assert.deepEqual(answers.map(([, , policy]) => policy), answers.map(() => meta));
  });

  test('the origin is secure: WebCrypto works and modules import', async () => {
    const result = await w.session.executeAsync(
      `const done = arguments[0];
       (async () => {
         const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));
         const mod = await import('./crypto-bundle.mjs');
         return [location.origin, isSecureContext, new Uint8Array(digest)[0], Object.keys(mod).length > 0];
       })().then(done, (e) => done(String(e)));`,
    );
    assert.deepEqual(result, ['talvo-app://app', true, 0xba, true]);
  });

  test('no frame loads: the page allows none, the host refuses any the page policy misses', async () => {
    // A frame could post to the host's message handlers, which only know the main frame's address.
    let hits = 0;
    const server = createServer((req, res) => res.end(`${++hits}`));
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    // Adds a frame on `src`; gives the address the frame shows after a while and any policy violation.
    const frameIn = (src) =>
      w.session.executeAsync(
        `const [src, done] = arguments;
         let violated = null;
         document.addEventListener('securitypolicyviolation', (e) => (violated = e.effectiveDirective));
         const frame = document.createElement('iframe');
         frame.src = src;
         (document.body ?? document.documentElement).append(frame);
         setTimeout(() => { done([frame.contentWindow.location.href, violated]); frame.remove(); }, 1000);`,
        [src],
      );
    try {
      const other = `http://127.0.0.1:${server.address().port}/frame`;
      assert.deepEqual(await frameIn(other), ['about:blank', 'frame-src']);
      assert.deepEqual(await frameIn(START_PAGE), ['about:blank', 'frame-src']);
      // A page file shown as a document keeps the page's policy through the header.
      await w.session.navigate('talvo-app://app/wallet.js');
      assert.deepEqual(await frameIn(START_PAGE), ['about:blank', 'frame-src']);
      assert.deepEqual(await frameIn(other), ['about:blank', 'frame-src']);
      assert.equal(hits, 0);
    } finally {
      server.close();
      await w.session.navigate(START_PAGE);
    }
  });

  test('links: new-window links go to the system handler, nothing navigates the window away', async () => {
    const click = (id, modifiers = {}) =>
      w.session.execute(
        `document.getElementById(arguments[0]).dispatchEvent(
           new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...arguments[1] }));
         return 1`,
        [id, modifiers],
      );
    const cases = [
      { id: 'blank-https', href: 'https://explorer.example/tx/1', target: '_blank', act: () => w.session.click('#blank-https'), opens: true },
      { id: 'blank-mailto', href: 'mailto:team@example.org', target: '_blank', act: () => click('blank-mailto'), opens: true },
      { id: 'ctrl-http', href: 'http://example.org/ctrl', act: () => click('ctrl-http', { ctrlKey: true }), opens: true },
      { id: 'shift-https', href: 'https://example.org/shift', act: () => click('shift-https', { shiftKey: true }), opens: true },
      { id: 'plain', href: 'https://example.org/plain', act: () => w.session.click('#plain'), opens: false },
      { id: 'alt', href: 'https://example.org/alt', target: '_blank', act: () => click('alt', { altKey: true }), opens: false },
      { id: 'ftp', href: 'ftp://example.org/file', target: '_blank', act: () => click('ftp'), opens: false },
      { id: 'prevented', href: 'https://example.org/prevented', target: '_blank', prevent: true, act: () => click('prevented'), opens: false },
    ];
    await w.session.execute(
      `for (const { id, href, target, prevent } of arguments[0]) {
         const a = document.createElement('a');
         Object.assign(a, { id, href, textContent: id });
         if (target) a.target = target;
         if (prevent) a.addEventListener('click', (e) => e.preventDefault());
         a.style.cssText = 'position:fixed;z-index:99999;left:0;top:' + (20 * document.querySelectorAll('a[id]').length) + 'px';
         document.body.append(a);
       }
       return 1`,
      [cases.map(({ act, opens, ...link }) => link)],
    );
    for (const { act } of cases) await act();
    // Nothing else can reach the handler either: a script navigation and a new window are refused.
    await w.session.execute("location.href = 'https://example.org/away'; window.open('https://example.org/popup'); return 1");

    const expected = cases.filter((c) => c.opens).map((c) => c.href).sort();
    await waitFor(() => w.opened().length >= expected.length, 10000, 'the system handler');
    await new Promise((ok) => setTimeout(ok, 500)); // room for a wrongly opened link to show up
    assert.deepEqual(w.opened().sort(), expected);
    assert.equal(await w.session.url(), START_PAGE);
    assert.equal((await w.session.windowHandles()).length, 1);
  });
});
