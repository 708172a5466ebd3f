// The window's close button while children run: the page is asked and the user may take their time;
// the page's answer, or the page going silent, decides whether the window closes and the children end.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { openWindow } from '../lib/window-suite.mjs';
import { BUILD_DIR, childProcesses, isAlive, missingPrerequisite, waitFor } from '../lib/webdriver.mjs';

const CLOSE_REQUEST = join(BUILD_DIR, 'tests', 'desktop', 'close-request');
const ALIVE_LIMIT_MS = 5000; // the host's kPageAliveLimit: how long the page may take to show it is alive
const skip = missingPrerequisite() || (!existsSync(CLOSE_REQUEST) && `no close-request helper at ${CLOSE_REQUEST}`);

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** Presses the window's close button, as a window manager would. */
function pressClose(pid) {
  const run = spawnSync(CLOSE_REQUEST, [String(pid)], { encoding: 'utf8' });
  assert.equal(run.status, 0, `close request: ${run.stderr}`);
}

/**
 * A window whose page answers the quit question with `answer`, a script expression, and records each
 * question's roles; with `node`, the host runs a stand-in node that just waits (no port needed).
 * Gives the window and the node's process.
 */
async function windowAnswering(t, answer, { node = true } = {}) {
  const w = await openWindow({ copy: true });
  t.after(w.close);
  writeFileSync(join(w.tools, 'bin', 'talvod'), '#!/bin/sh\nexec sleep 600\n');
  chmodSync(join(w.tools, 'bin', 'talvod'), 0o755);
  // The page installed its own question at start (openWindow waited for that): this one replaces it.
  await w.session.execute(`window.__asked = []; globalThis.__talvoAskQuit = (roles) => { window.__asked.push(roles); ${answer} }; return 1`);
  if (!node) return { w };
  assert.deepEqual(await w.session.invoke('start_node', { archival: false }), { ok: true, value: 'started' });
  const child = await waitFor(() => childProcesses(w.session.hostPid).find((p) => p.name === 'sleep'), 5000, 'the node');
  return { w, node: child };
}
const asked = (w) => w.session.execute('return window.__asked');
const hostEnds = (w, ms, what = 'the host to end') => waitFor(() => !isAlive(w.session.hostPid), ms, what);

describe('asking before the window closes', { skip }, () => {
  test('with no child running the window closes without asking', async (t) => {
    const { w } = await windowAnswering(t, 'return false;', { node: false });
    pressClose(w.session.hostPid);
    await hostEnds(w, 5000);
  });

  // The answer is kept reachable: a promise nothing refers to is collected, and WebKit then reports
  // the call as failed, which closes the window.
  test('"keep running" keeps all, and a close while the question is open neither quits nor asks again', async (t) => {
    const { w, node } = await windowAnswering(t, 'return new Promise((settle) => (window.__settle = settle));');
    pressClose(w.session.hostPid);
    await waitFor(async () => (await asked(w)).length === 1, 5000, 'the question');
    assert.deepEqual(await asked(w), [['node']]);
    pressClose(w.session.hostPid);
    await sleep(1000);
    assert.equal((await asked(w)).length, 1, 'a close while the question is open asks nothing');
    assert.ok(isAlive(w.session.hostPid) && isAlive(node.pid), 'a close while the question is open does not quit');
    await w.session.execute('window.__settle(false); return 1');
    await sleep(500);
    assert.ok(isAlive(w.session.hostPid) && isAlive(node.pid), 'the answer false keeps the window and the node');
  });

  test('a user who takes longer than the limit to quit is waited for, and the node ends', async (t) => {
    const userTakesMs = ALIVE_LIMIT_MS + 3000;
    const { w, node } = await windowAnswering(t, `return new Promise((quit) => setTimeout(() => quit(true), ${userTakesMs}));`);
    const pressedAt = Date.now();
    pressClose(w.session.hostPid);
    await waitFor(async () => (await asked(w)).length === 1, 5000, 'the question');
    await sleep(ALIVE_LIMIT_MS + 1500 - (Date.now() - pressedAt));
    assert.ok(isAlive(w.session.hostPid) && isAlive(node.pid), 'the window waits past the limit while the page lives');
    await hostEnds(w, userTakesMs + 5000);
    assert.ok(Date.now() - pressedAt >= userTakesMs - 500, 'the window closed on the answer, not before');
    assert.ok(!isAlive(node.pid), 'the node ended with the window');
  });

  test('a page whose thread is stuck closes after the limit', async (t) => {
    // The question spins for 40 s: long enough to outlast the check, short enough not to linger.
    const { w, node } = await windowAnswering(t, 'const until = Date.now() + 40000; while (Date.now() < until);');
    const pressedAt = Date.now();
    pressClose(w.session.hostPid);
    await hostEnds(w, 2 * ALIVE_LIMIT_MS + 5000, 'the host to end after the limit');
    assert.ok(Date.now() - pressedAt >= ALIVE_LIMIT_MS - 500, 'the host gave the page the limit first');
    await waitFor(() => !isAlive(node.pid), 3000, 'the node to end');
  });

  test('a page without the question closes at once', async (t) => {
    const { w, node } = await windowAnswering(t, '');
    await w.session.execute('delete globalThis.__talvoAskQuit; return 1');
    pressClose(w.session.hostPid);
    await waitFor(() => !isAlive(node.pid), 3000, 'the node to end');
    await hostEnds(w, 5000);
  });
});
