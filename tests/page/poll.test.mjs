import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HIDDEN_SLOWDOWN, makePoll } from '../../page/src/lib/poll.js';

const settle = () => new Promise((ok) => setImmediate(ok));

test('a poll never has two ticks in flight: due periods are skipped while the host is silent', async (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let calls = 0;
  let answer;
  const poll = makePoll(() => {
    calls += 1;
    return new Promise((ok) => (answer = ok));
  }, 4000);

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
