// The command bridge in the real window: page calls reach the host, failures come back as plain strings,
// and a relay call that waits holds neither the window nor the other commands.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { describe, test } from 'node:test';
import { isAlive, missingPrerequisite } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';

const skip = missingPrerequisite();

describe('desktop command bridge', { skip }, () => {
  // The host's JavaScript collector runs every few allocations, so that memory of a reply freed twice
  // crashes the host within a test instead of once in a long while.
  const w = windowSuite({ env: { JSC_slowPathAllocsBetweenGCs: '50' } });

  test('the bridge is there before the page scripts run', async () => {
    // The page marks its host-only cards "Desktop app only" when it starts without the bridge.
    const cards = await w.session.execute(
      "return [document.querySelectorAll('.desktop-only').length, document.querySelectorAll('.only-note').length]",
    );
    assert.ok(cards[0] > 0, 'the page has host-only cards');
    assert.equal(cards[1], 0, 'none is marked');
  });

  test('a command called from the page answers its value', async () => {
    const { ok, value } = await w.session.invoke('node_status', {});
    assert.ok(ok);
    assert.deepEqual(Object.keys(value).sort(), ['detail', 'ended', 'lines', 'mode', 'running', 'synced', 'uptimeSecs']);
    assert.equal(value.running, false);
    assert.equal(typeof value.uptimeSecs, 'number');
  });

  test('thousands of replies in a row, each right, and the host lives on', async () => {
    await w.session.setScriptTimeout(120000);
    const wrong = await w.session.executeAsync(
      `const done = arguments[0];
       (async () => {
         const { invoke } = window.__HOST__.core;
         let wrong = 0;
         for (let i = 0; i < 20000; i++) {
           const status = await invoke('node_status', {});
           if (status.running !== false) wrong += 1;
           if (i % 7 === 0) await invoke('nope', {}).catch((e) => (e === 'Command nope not found' ? 0 : (wrong += 1)));
         }
         return wrong;
       })().then(done, (e) => done(String(e)));`,
    );
    assert.equal(wrong, 0);
    assert.ok(isAlive(w.session.hostPid), 'the host lives');
  });

  test('bridge failures reach the page as plain strings', async () => {
    const cases = [
      ['nope', {}, 'Command nope not found'],
      ['Node_status', {}, 'Command Node_status not found'],
      ['start_node', {}, 'command start_node missing required key archival'],
      ['start_node', null, 'command start_node missing required key archival'],
      ['start_node', { archival: 'false' }, /^invalid args `archival` for command `start_node`: ./],
    ];
    for (const [name, args, expected] of cases) {
      const reply = await w.session.invoke(name, args);
      assert.equal(reply.ok, false, name);
      assert.equal(typeof reply.error, 'string', `${name}: the rejection is a string`);
      if (expected instanceof RegExp) assert.match(reply.error, expected);
      else assert.equal(reply.error, expected);
    }
  });

  test('a waiting relay call holds neither the window nor the other commands', async () => {
    // A server that accepts and says nothing, then drops the connection after 3 s.
    const sockets = new Set();
    const server = createServer((socket) => {
      sockets.add(socket);
      setTimeout(() => socket.destroy(), 3000);
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    try {
      const url = `http://127.0.0.1:${server.address().port}/`;
      // Every WebDriver command passes through the window's main thread, this one included.
      const started = Date.now();
      await w.session.execute(
        `window.__order = [];
         const note = (what) => () => window.__order.push(what);
         const { invoke } = window.__HOST__.core;
         invoke('local_http', { method: 'GET', url: arguments[0], body: '' }).then(note('local_http'), note('local_http'));
         invoke('node_status', {}).then(note('node_status'), note('node_status'));
         return 1`,
        [url],
      );
      assert.ok(Date.now() - started < 1500, `the window answered in ${Date.now() - started} ms`);

      const order = await w.session.executeAsync(
        `const done = arguments[0];
         const check = () => (window.__order.length === 2 ? done(window.__order) : setTimeout(check, 20));
         check();`,
      );
      assert.deepEqual(order, ['node_status', 'local_http']);
    } finally {
      for (const socket of sockets) socket.destroy();
      server.close();
    }
  });
});
