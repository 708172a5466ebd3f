// The window's close button while children run: the page is asked, and its answer (or its silence)
// decides whether the window closes and the children end.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  BUILD_DIR, childProcesses, hostCopy, isAlive, missingPrerequisite, newSession, startDriver, tempHome, waitFor,
} from '../lib/webdriver.mjs';

const CLOSE_REQUEST = join(BUILD_DIR, 'tests', 'desktop', 'close-request');
const ANSWER_LIMIT_MS = 5000; // the host's limit for the page's answer
const skip = missingPrerequisite() || (!existsSync(CLOSE_REQUEST) && `no close-request helper at ${CLOSE_REQUEST}`);

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** Presses the window's close button, as a window manager would. */
function pressClose(pid) {
  const run = spawnSync(CLOSE_REQUEST, [String(pid)], { encoding: 'utf8' });
  assert.equal(run.status, 0, `close request: ${run.stderr}`);
}

/** Makes the page answer the quit question with `answer`, a script expression; records each question's roles. */
const defineAnswer = (session, answer) =>
  session.execute(`window.__asked = []; globalThis.__talvoAskQuit = (roles) => { window.__asked.push(roles); return ${answer}; }; return 1`);
const asked = (session) => session.execute('return window.__asked');

describe('asking before the window closes', { skip }, () => {
  let home;
  let driver;
  let binary;
  before(async () => {
    home = tempHome();
    driver = await startDriver(home.env);
    // A node program that just waits, so that no port is needed.
    binary = hostCopy(join(home.root, 'app'));
    const node = join(home.root, 'app', 'bin', 'talvod');
    writeFileSync(node, '#!/bin/sh\nexec sleep 600\n');
    chmodSync(node, 0o755);
  });
  after(async () => {
    await driver?.stop();
    home?.remove();
  });

  /** A window with the stand-in node running; gives the session and the node's process. */
  async function windowWithNode() {
    const session = await newSession(driver, { binary });
    assert.deepEqual(await session.invoke('start_node', { archival: false }), { ok: true, value: 'started' });
    const node = await waitFor(() => childProcesses(session.hostPid).find((p) => p.name === 'sleep'), 5000, 'the node');
    return { session, node };
  }

  test('with no child running the window closes without asking', async () => {
    const session = await newSession(driver, { binary });
    await defineAnswer(session, 'false');
    pressClose(session.hostPid);
    await waitFor(() => !isAlive(session.hostPid), 5000, 'the host to end');
    await session.end();
  });

  test('"keep running" keeps all; an unanswered question closes after the limit and a second close neither quits nor asks', async () => {
    const { session, node } = await windowWithNode();
    await defineAnswer(session, 'Promise.resolve(false)');
    pressClose(session.hostPid);
    await waitFor(async () => (await asked(session)).length === 1, 5000, 'the question');
    assert.deepEqual(await asked(session), [['node']]);
    await sleep(500);
    assert.ok(isAlive(session.hostPid) && isAlive(node.pid), 'the answer false keeps the window and the node');

    await defineAnswer(session, 'new Promise(() => {})');
    pressClose(session.hostPid);
    const askedAt = Date.now();
    await waitFor(async () => (await asked(session)).length === 1, 5000, 'the second question');
    pressClose(session.hostPid);
    await sleep(1000);
    assert.equal((await asked(session)).length, 1, 'a close while the question is open asks nothing');
    assert.ok(isAlive(session.hostPid) && isAlive(node.pid), 'a close while the question is open does not quit');
    await waitFor(() => !isAlive(session.hostPid), ANSWER_LIMIT_MS + 5000, 'the host to end after the limit');
    assert.ok(Date.now() - askedAt >= ANSWER_LIMIT_MS - 1000, 'the host waited for the answer');
    assert.ok(!isAlive(node.pid), 'the node ended with the window');
    await session.end();
  });

  test('"quit" closes once the answer settles and ends the children', async () => {
    const { session, node } = await windowWithNode();
    await defineAnswer(session, 'new Promise((ok) => setTimeout(() => ok(true), 700))');
    pressClose(session.hostPid);
    await waitFor(async () => (await asked(session)).length === 1, 5000, 'the question');
    assert.ok(isAlive(session.hostPid), 'the window waits for the promise');
    await waitFor(() => !isAlive(node.pid), 5000, 'the node to end');
    await waitFor(() => !isAlive(session.hostPid), 10000, 'the host to end');
    await session.end();
  });

  test('a page without the question closes at once', async () => {
    const { session, node } = await windowWithNode();
    await session.execute('delete globalThis.__talvoAskQuit; return 1');
    pressClose(session.hostPid);
    await waitFor(() => !isAlive(node.pid), 3000, 'the node to end');
    await waitFor(() => !isAlive(session.hostPid), 10000, 'the host to end');
    await session.end();
  });
});
