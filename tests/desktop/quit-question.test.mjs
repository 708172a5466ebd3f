// Closing the window (its close button or Ctrl+Q) while children run, through the page's own question: "Keep running" keeps the
// window and every child, "Quit and stop them" ends the app and its children.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { BUILD_DIR, childProcesses, isAlive, missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';

const CLOSE_REQUEST = join(BUILD_DIR, 'tests', 'desktop', 'close-request');
const ENGINE = join(BUILD_DIR, 'app', 'bin', 'talvo-poolminer');
const skip = missingPrerequisite()
  || (!existsSync(CLOSE_REQUEST) && `no close-request helper at ${CLOSE_REQUEST}`)
  || (!existsSync(ENGINE) && `no stand-in pool engine at ${ENGINE}`);

/** Presses the window's close button, as a window manager would, or with '--quit-key' its quit key. */
function pressClose(pid, how) {
  const run = spawnSync(CLOSE_REQUEST, [...(how ? [how] : []), String(pid)], { encoding: 'utf8' });
  assert.equal(run.status, 0, `close request: ${run.stderr}`);
}

test('the close question in the window: keep running (close button, Ctrl+Q), then quit', { skip, timeout: 60000 }, async (t) => {
  // The shared-memory renderer paints under Xvfb, so the picture shows the page as it is.
  const w = await openWindow({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1', TALVOD_STEP_MS: '40', TALVO_POOLMINER_STEP_MS: '300' } });
  t.after(w.close);
  const { session } = w;
  const question = () => session.execute(`const d = document.getElementById('modal');
    const t = (id) => document.getElementById(id).textContent;
    return d.open && [t('modal-title'), t('modal-text'), t('modal-ok'), t('modal-cancel')]`);

  assert.equal((await session.invoke('start_node', { archival: false })).ok, true);
  assert.equal((await session.invoke('start_pool_miner', { engine: ENGINE, args: ['--pool', 'stratum+tcp://pool.example.com:3333'] })).ok, true);
  const children = await waitFor(() => {
    const found = childProcesses(session.hostPid).filter((p) => /\/(talvod|talvo-poolminer)$/.test(p.args[0]));
    return found.length === 2 && found;
  }, 5000, 'the node and the engine');

  // The page's answer itself, and a picture of the question for reviewers (the window cannot be
  // pictured while the host awaits the answer).
  await session.execute("window.__answer = 'none'; globalThis.__talvoAskQuit(['node', 'pool']).then((a) => (window.__answer = a)); return 1");
  await waitFor(question, 5000, 'the page\'s question');
  await w.screenshot(t, 'quit-question');
  await session.click('#modal-cancel');
  assert.equal(await waitFor(() => session.execute("return window.__answer !== 'none' && String(window.__answer)"), 2000, 'the answer'), 'false');

  pressClose(session.hostPid);
  const asked = await waitFor(question, 5000, 'the question');
  assert.deepEqual(asked, ['Quit TALVO?', 'Still running: the node and the pool engine. Quitting stops them.', 'Quit and stop them', 'Keep running']);
  await session.execute("document.getElementById('modal-cancel').click()");
  await new Promise((ok) => setTimeout(ok, 6000)); // past the host's limit for an answer
  assert.ok(isAlive(session.hostPid), 'Keep running keeps the window');
  for (const child of children) assert.ok(isAlive(child.pid), `Keep running keeps ${child.args[0]}`);

  // The quit key asks the same question.
  pressClose(session.hostPid, '--quit-key');
  assert.deepEqual(await waitFor(question, 5000, 'the question on Ctrl+Q'), asked);
  await session.execute("document.getElementById('modal-cancel').click()");
  await new Promise((ok) => setTimeout(ok, 6000));
  assert.ok(isAlive(session.hostPid), 'Keep running after Ctrl+Q keeps the window');

  pressClose(session.hostPid);
  await waitFor(question, 5000, 'the question again');
  // Clicked after this call returns: the window goes away with the answer.
  await session.execute("setTimeout(() => document.getElementById('modal-ok').click(), 50); return 1");
  await waitFor(() => !isAlive(session.hostPid), 10000, 'the app to end');
  for (const child of children) assert.ok(!isAlive(child.pid), `Quit ends ${child.args[0]}`);
});
