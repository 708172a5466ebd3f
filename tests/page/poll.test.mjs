import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CALM_AFTER, CALM_SLOWDOWN, HIDDEN_SLOWDOWN, makePoll } from '../../page/src/lib/poll.js';

const settle = () => new Promise((ok) => setImmediate(ok));

test('a poll never has two ticks in flight: due periods are skipped while the host is silent', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let calls = 0;
  let answer;
  const poll = makePoll(() => {
    calls += 1;
    return new Promise((ok) => (answer = ok));
  }, 4000);
  t.after(() => poll.stop());

  poll.start();
  assert.equal(calls, 1, 'ticks at once');
  t.mock.timers.tick(4000 * 3);
  await settle();
  assert.equal(calls, 1, 'no calls queue up behind a host that has not answered');

  poll.start(); // a restart during the tick runs once the tick has finished, not beside it
  assert.equal(calls, 1);
  answer();
  await settle();
  assert.equal(calls, 2);
  answer();
  await settle();
  t.mock.timers.tick(4000);
  await settle();
  assert.equal(calls, 3, 'periods tick again once the host answers');
});

test('a failing tick does not stop the poll', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let calls = 0;
  const poll = makePoll(async () => {
    calls += 1;
    throw new Error('host gone');
  }, 4000);
  t.after(() => poll.stop());
  poll.start();
  await settle();
  t.mock.timers.tick(4000);
  await settle();
  assert.equal(calls, 2);
});

test('a poll armed without a tick first ticks one period later; tickNow joins the one in flight', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let calls = 0;
  let answer;
  const poll = makePoll(() => {
    calls += 1;
    return new Promise((ok) => (answer = ok));
  }, 15000);
  t.after(() => poll.stop());
  poll.arm();
  assert.equal(calls, 0);
  t.mock.timers.tick(15000);
  assert.equal(calls, 1);
  poll.tickNow();
  poll.tickNow();
  assert.equal(calls, 1, 'no second call beside the one in flight');
  answer();
  await settle();
  assert.equal(calls, 2, 'one more tick once the host answered');
});

test('while the window is hidden the timed ticks come once in HIDDEN_SLOWDOWN periods; shown, every period again', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  globalThis.document = { hidden: true };
  t.after(() => delete globalThis.document);
  let calls = 0;
  const poll = makePoll(async () => {
    calls += 1;
  }, 4000);
  t.after(() => poll.stop());
  poll.start();
  await settle();
  assert.equal(calls, 1, 'a start ticks at once, hidden or not');
  for (let i = 0; i < HIDDEN_SLOWDOWN * 2; i += 1) {
    t.mock.timers.tick(4000);
    await settle();
  }
  assert.equal(calls, 3);
  globalThis.document.hidden = false;
  for (let i = 0; i < 3; i += 1) {
    t.mock.timers.tick(4000);
    await settle();
  }
  assert.equal(calls, 6);
});

test('polls of one period tick on one beat; starting one ticks the others with it', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  const calls = { a: 0, b: 0 };
  const a = makePoll(async () => void (calls.a += 1), 4000);
  const b = makePoll(async () => void (calls.b += 1), 4000);
  t.after(() => (a.stop(), b.stop()));
  a.start();
  await settle();
  t.mock.timers.tick(1000);
  b.start(); // out of step with a until now
  await settle();
  assert.deepEqual(calls, { a: 2, b: 1 }, 'a ticks with b');
  t.mock.timers.tick(3000);
  await settle();
  assert.deepEqual(calls, { a: 2, b: 1 }, 'the beat moved with the start: no tick one period after the first start');
  t.mock.timers.tick(1000);
  await settle();
  assert.deepEqual(calls, { a: 3, b: 2 }, 'both on the same beat');
});

test('a poll that sees nothing new calms down and is back to pace on a change or a start', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let calls = 0;
  let news = false;
  const poll = makePoll(async () => {
    calls += 1;
    return news;
  }, 4000);
  t.after(() => poll.stop());
  const periods = async (n) => {
    const before = calls;
    for (let i = 0; i < n; i += 1) {
      t.mock.timers.tick(4000);
      await settle();
    }
    return calls - before;
  };
  poll.start();
  await settle();
  assert.equal(await periods(CALM_AFTER - 1), CALM_AFTER - 1, 'every period until CALM_AFTER ticks saw nothing new');
  assert.equal(await periods(CALM_SLOWDOWN * 4), 4, 'then once in CALM_SLOWDOWN periods');
  news = true;
  await periods(CALM_SLOWDOWN);
  news = false;
  assert.equal(await periods(CALM_AFTER - 1), CALM_AFTER - 1, 'a change brings it back to every period');
  await periods(CALM_SLOWDOWN * 2);
  poll.start();
  await settle();
  const afterStart = calls;
  assert.equal(await periods(2), 2, 'a start brings it back to every period');
  assert.equal(calls - afterStart, 2);
});
