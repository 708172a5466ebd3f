// The watchdog on a fake clock: restart after an end by itself, never after a stop or a failed start,
// the back-off, the give-up rule, and what the cards say of each state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { childNotice, downText, endReason, reasonLine } from '../../page/src/lib/child-view.js';
import { afterEnd, createWatchdog } from '../../page/src/lib/watchdog.js';

/** A clock whose time moves only by advance(ms), running the timers that come due. */
function fakeClock() {
  let now = 1_000_000;
  let timers = [];
  let next = 1;
  return {
    now: () => now,
    setTimeout: (fn, ms) => {
      timers.push({ id: next, at: now + ms, fn });
      return next++;
    },
    clearTimeout: (id) => {
      timers = timers.filter((t) => t.id !== id);
    },
    pending: () => timers.length,
    async advance(ms) {
      now += ms;
      for (const due of timers.filter((t) => t.at <= now)) {
        timers = timers.filter((t) => t !== due);
        due.fn();
      }
      await settle();
    },
  };
}
const settle = () => new Promise((resolve) => setImmediate(resolve));

function rig({ enabled = true, relaunchFails = null } = {}) {
  const clock = fakeClock();
  const relaunches = [];
  const settings = { enabled };
  const dog = createWatchdog({
    clock,
    enabled: () => settings.enabled,
    lastLine: async (role) => `${role}: killed by signal 9`,
    onChange: () => {},
  });
  const relaunch = async () => {
    relaunches.push(clock.now());
    if (relaunchFails) throw relaunchFails;
  };
  return { clock, dog, relaunches, settings, relaunch };
}

/** Reports the role found stopped and lets the log read finish. */
async function crash(dog, role = 'miner') {
  dog.seen(role, false);
  await settle();
}

test('a child that ends by itself is started again after the back-off, with the same start', async () => {
  const { clock, dog, relaunches, relaunch } = rig();
  dog.started('miner', relaunch);
  dog.seen('miner', true);
  await crash(dog);
  assert.equal(dog.state('miner').phase, 'restarting');
  assert.equal(dog.state('miner').reason, 'miner: killed by signal 9');
  assert.equal(dog.state('miner').restartAt - clock.now(), 10_000);
  await clock.advance(9_999);
  assert.deepEqual(relaunches, []);
  await clock.advance(1);
  assert.equal(relaunches.length, 1);
  assert.deepEqual([dog.state('miner').phase, dog.state('miner').restarts], ['running', 1]);
});

test('no restart after a stop, a failed first start, a reading from before the start, or with restarting off', async () => {
  const cases = [
    ['stop', async ({ dog, relaunch }) => { dog.started('miner', relaunch); dog.stopped('miner'); }, 'idle'],
    ['failed start', async ({ dog }) => dog.failed('miner', 'no such file'), 'failed'],
    ['stale reading', async ({ dog, clock, relaunch }) => {
      const askedAt = clock.now();
      await clock.advance(5);
      dog.started('miner', relaunch);
      dog.seen('miner', false, askedAt);
    }, 'running'],
    ['restarting off', async ({ dog, relaunch }) => { dog.started('miner', relaunch); await crash(dog); }, 'crashed', { enabled: false }],
    ['switched off while a restart waits', async ({ dog, relaunch }) => {
      dog.started('miner', relaunch);
      await crash(dog);
      dog.disable();
    }, 'crashed'],
    ['stopped while a restart waits', async ({ dog, relaunch }) => {
      dog.started('miner', relaunch);
      await crash(dog);
      dog.stopped('miner');
    }, 'idle'],
  ];
  for (const [name, act, phase, options] of cases) {
    const r = rig(options);
    await act(r);
    if (phase !== 'running') await crash(r.dog);
    await r.clock.advance(3_600_000);
    assert.deepEqual([r.dog.state('miner').phase, r.relaunches.length, r.clock.pending()], [phase, 0, 0], name);
  }
});

test('the back-off grows with each end, and the fifth end in ten minutes gives up for good', async () => {
  const { clock, dog, relaunches, relaunch } = rig();
  dog.started('pool', relaunch);
  const delays = [];
  for (let end = 1; end <= 4; end += 1) {
    await crash(dog, 'pool');
    delays.push(dog.state('pool').restartAt - clock.now());
    await clock.advance(delays.at(-1));
  }
  assert.deepEqual(delays, [10_000, 30_000, 60_000, 300_000]);
  assert.equal(relaunches.length, 4);
  await crash(dog, 'pool');
  const state = dog.state('pool');
  assert.deepEqual([state.phase, state.restarts, clock.pending()], ['gaveUp', 4, 0]);
  assert.equal(childNotice('pool', state, clock.now()), 'The pool engine stopped after 5 crashes in 10 minutes: pool: killed by signal 9');
  assert.equal(downText(state, clock.now()), 'Stopped: crashed');
  await clock.advance(3_600_000);
  assert.equal(relaunches.length, 4);
});

test('ends spread wider than the window never give up, and the back-off starts over', () => {
  const minute = 60_000;
  const cases = [
    [[], 0, { delayMs: 10_000 }],
    [[0, minute, 2 * minute], 3 * minute, { delayMs: 300_000 }],
    [[0, minute, 2 * minute, 3 * minute], 4 * minute, { giveUp: true }],
    [[0, minute, 2 * minute, 3 * minute], 10 * minute, { delayMs: 300_000 }], // the first one has left the window
    [[0, 11 * minute, 22 * minute, 33 * minute], 44 * minute, { delayMs: 10_000 }],
  ];
  for (const [ends, now, want] of cases) {
    const { recent, ...next } = afterEnd(ends, now);
    assert.deepEqual(next, want, JSON.stringify([ends, now]));
    assert.equal(recent.at(-1), now);
  }
});

test('a relaunch that fails counts as another end, with the failure as the reason', async () => {
  const { clock, dog, relaunches, relaunch } = rig({ relaunchFails: 'the miner executable is missing' });
  dog.started('miner', relaunch);
  await crash(dog);
  await clock.advance(10_000);
  assert.equal(relaunches.length, 1);
  const state = dog.state('miner');
  assert.deepEqual([state.phase, state.reason, state.restartAt - clock.now()], ['restarting', 'the miner executable is missing', 30_000]);
});

test('each card notice names the role, the reason and what happens next; every state offers the log', () => {
  const now = Date.UTC(2026, 0, 1, 12, 0, 0);
  const base = { phase: 'idle', restarts: 0, lastEndAt: null, restartAt: null, reason: '' };
  const cases = [
    ['miner', base, null],
    ['miner', { ...base, phase: 'running' }, null],
    ['stratum', { ...base, phase: 'failed', reason: 'port taken' }, 'The ASIC stratum bridge did not start.'],
    ['miner', { ...base, phase: 'restarting', restartAt: now + 9_500, reason: 'ERR lost the node' },
      'The solo miner stopped by itself (ERR lost the node). Restarting in 10 s.'],
    ['node', { ...base, phase: 'restarting', restartAt: now + 30_000 }, 'The node stopped by itself. Restarting in 30 s.'],
    ['pool', { ...base, phase: 'crashed', reason: 'segfault' }, 'The pool engine stopped by itself and is not restarted: segfault'],
  ];
  for (const [role, state, text] of cases) assert.equal(childNotice(role, state, now), text, `${role} ${state.phase}`);
  const restarted = childNotice('miner', { ...base, phase: 'running', restarts: 2, lastEndAt: now }, now);
  assert.match(restarted, /^Restarted 2 times; it last stopped by itself at \d\d:\d\d:\d\d\.$/);
});

test('the reason of an end is the last warning or error line of the log, never an info line', () => {
  const long = `[ERR] ${'x'.repeat(300)}`;
  const cases = [
    ['2026-12-18 [INF] MINR: Current hash rate is 1.66 GH/s\n', ''],
    ['[WRN] MINR: slow block template\n[INF] MINR: Current hash rate is 1.66 GH/s\n', '[WRN] MINR: slow block template'],
    ['[ERR] POOL: no pool given: pass --pool URL\n\n', '[ERR] POOL: no pool given: pass --pool URL'],
    ['GPU0: Total Speed 12 MH/s\nError: CUDA out of memory\nGPU0: Total Speed 0 MH/s\n', 'Error: CUDA out of memory'],
    ['talvod: the database in /data/node is damaged, cannot open it\n', 'talvod: the database in /data/node is damaged, cannot open it'],
    ['', ''],
    [long, `${long.slice(0, 200)}…`],
  ];
  for (const [tail, reason] of cases) assert.equal(reasonLine(tail), reason, JSON.stringify(tail));
});

test('the note of a killed miner says how it exited and the log\'s last problem line, never an info line', async () => {
  const info = '[INF] MINR: Current hash rate is 1.66 GH/s\n';
  const cases = [
    [info, 'killed by signal 9 (SIGKILL)', '(killed by signal 9 (SIGKILL))'],
    [`[WRN] MINR: lost the node\n${info}`, 'exited with status 3', '(exited with status 3 — [WRN] MINR: lost the node)'],
    [`[ERR] MINR: bad address\n`, '', '([ERR] MINR: bad address)'],
    [new Error('no log'), 'killed by signal 15 (SIGTERM)', '(killed by signal 15 (SIGTERM))'],
  ];
  for (const [tail, exit, note] of cases) {
    const clock = fakeClock();
    const dog = createWatchdog({
      clock,
      enabled: () => true,
      lastLine: async (role, how) => {
        if (tail instanceof Error) throw tail;
        return endReason(how, reasonLine(tail));
      },
      onChange: () => {},
    });
    dog.started('miner', async () => {});
    dog.seen('miner', false, clock.now(), exit);
    await settle();
    assert.equal(childNotice('miner', dog.state('miner'), clock.now()),
      `The solo miner stopped by itself ${note}. Restarting in 10 s.`, JSON.stringify([tail, exit]));
  }
});
