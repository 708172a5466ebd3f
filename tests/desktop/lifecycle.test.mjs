// The real window's life: what closing it ends, what survives a restart, and who may drive it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  HOST_BINARY, childProcesses, hostCopy, hostProcess, isAlive, missingPrerequisite, newSession, tempHome, waitFor,
} from '../lib/webdriver.mjs';
import { openWindow, windowSuite } from '../lib/window-suite.mjs';

const skip = missingPrerequisite();

describe('desktop window lifecycle', { skip }, () => {
  const w = windowSuite({ session: false }); // each test starts its own windows

  test('closing the window ends the node, the miner, the stratum bridge and the pool engine', async () => {
    // A copy of the host whose tool directory holds programs that just wait, so the test needs no ports.
    const binary = hostCopy(w.tools);
    for (const tool of ['talvod', 'talvominer', 'talvo-stratum']) {
      const path = join(w.tools, 'bin', tool);
      writeFileSync(path, '#!/bin/sh\nexec sleep 600\n');
      chmodSync(path, 0o755);
    }
    const session = await newSession(w.driver, { binary });
    const starts = [
      ['start_node', { archival: false }],
      ['start_solo_miner', { address: 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme' }],
      ['start_stratum', {}],
      ['start_pool_miner', { engine: '/bin/sleep', args: ['600'] }],
    ];
    for (const [name, args] of starts) {
      assert.deepEqual(await session.invoke(name, args), { ok: true, value: 'started' }, name);
    }
    // The stand-in scripts exec sleep a moment after their launch.
    const sleepers = () => childProcesses(session.hostPid).filter((p) => p.name === 'sleep');
    const children = await waitFor(() => sleepers().length === 4 && sleepers(), 5000, 'four children');

    // A command still waits when the window closes: the host then lingers a few seconds for it, but the
    // children must end with the window, not with the process.
    const silent = createServer((socket) => setTimeout(() => socket.destroy(), 8000));
    await new Promise((ok) => silent.listen(0, '127.0.0.1', ok));
    try {
      await session.execute(
        "window.__HOST__.core.invoke('local_http', { method: 'GET', url: arguments[0], body: '' }); return 1",
        [`http://127.0.0.1:${silent.address().port}/`],
      );
      // The close is answered only once the host has ended, so the children are watched meanwhile.
      const closed = session.closeWindow();
      await waitFor(() => !children.some((p) => isAlive(p.pid)), 2000, 'the children to end');
      assert.ok(isAlive(session.hostPid), 'the children ended before the host');
      await closed;
      await waitFor(() => !isAlive(session.hostPid), 10000, 'the host to end');
    } finally {
      silent.close();
      for (const p of children) if (isAlive(p.pid)) process.kill(p.pid);
    }
    await session.end();
  });

  test('local storage survives a restart', async () => {
    const first = await newSession(w.driver);
    assert.equal(await first.execute("localStorage.setItem('talvo_restart_probe', 'kept'); return 1"), 1);
    await first.closeWindow();
    await waitFor(() => !isAlive(first.hostPid), 10000, 'the host to end');
    await first.end();

    const second = await newSession(w.driver);
    assert.equal(await second.execute("return localStorage.getItem('talvo_restart_probe')"), 'kept');
    await second.end();
  });
});

test('without a display the host ends with a message and a failure status', { skip }, () => {
  const home = tempHome();
  try {
    const env = { ...process.env, ...home.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(HOST_BINARY, [], { env, encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /cannot create the window/);
  } finally {
    home.remove();
  }
});

describe('desktop automation gate', { skip }, () => {
  test('without --automation no WebDriver session is accepted and no inspector listens', async () => {
    const w = await openWindow({ session: false });
    try {
      await assert.rejects(newSession(w.driver, { args: [], timeout: 5000 }));
      const host = await hostProcess(w.driver);
      // The driver told the host where to open its inspector; nothing may answer there.
      const environ = readFileSync(`/proc/${host.pid}/environ`, 'utf8');
      const port = Number(/WEBKIT_INSPECTOR_SERVER=[^:]+:(\d+)/.exec(environ)[1]);
      const refused = await new Promise((ok) => {
        const socket = connect(port, '127.0.0.1');
        socket.once('connect', () => ok(false) || socket.destroy());
        socket.once('error', () => ok(true));
      });
      assert.ok(refused, 'the inspector port is closed');
      process.kill(host.pid);
      await waitFor(() => !isAlive(host.pid), 10000, 'the host to end');
    } finally {
      await w.close();
    }
  });
});
