// A child that cannot be started: its role's log, as the page shows it, says why and what was tried.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { missingPrerequisite } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';

test('a pool engine at a wrong path leaves the reason and its command line in the pool log', { skip: missingPrerequisite() }, async (t) => {
  const w = await openWindow();
  t.after(w.close);
  const { session } = w;
  const engine = '/nonexistent/lol miner';
  // The password the user gave stands hidden by its value, whatever option carries it.
  const args = ['--user', 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme.rig 1', '-p', 'hunter2'];
  const started = await session.invoke('start_pool_miner', { engine, args, password: 'hunter2' });
  assert.deepEqual(started, { ok: false, error: 'No such file or directory (os error 2)' });
  const log = await session.invoke('log_tail', { role: 'pool' });
  assert.equal(log.ok, true);
  assert.equal(
    log.value,
    "could not start: No such file or directory (os error 2)\ncommand: '/nonexistent/lol miner' '--user' 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme.rig 1' '-p' '<password>'\n",
  );
});
