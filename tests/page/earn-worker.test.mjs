// The worker loop on a fake clock: switching on and off, registration, ticks, earnings and health.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HEALTH_MS, RUNNER_RETRY_MS, TEXTS, TICK_MS, createEarnWorker } from '../../page/src/screens/earn/earn-worker.js';
import { fmtEarned } from '../../page/src/lib/format.js';
import { encodeAddress } from '../../page/wallet/wallet.js';

const COORD = 'http://coord.test';
const ADDR = encodeAddress('talvo', new Uint8Array(32).fill(1), 0);
const settle = () => new Promise((ok) => setImmediate(ok));

/** Intervals that fire only when the test moves the clock; each firing's promise work settles before the next. */
function fakeClock() {
  const timers = new Map();
  let now = 0;
  let ids = 0;
  return {
    setInterval: (fn, ms) => (timers.set(++ids, { fn, ms, due: now + ms }), ids),
    clearInterval: (id) => timers.delete(id),
    count: () => timers.size,
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const next = [...timers.values()].sort((a, b) => a.due - b.due)[0];
        if (!next || next.due > end) break;
        now = next.due;
        next.due += next.ms;
        next.fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

/** A controllable promise. */
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

/**
 * A worker wired to fakes. coord: path -> reply (value, Error to fail, or function of the request).
 * Records every request, state line and screen write.
 */
function harness({ coord = {}, model = 'tiny', detect, runModel, account = { primaryAddr: ADDR }, random = () => 0.5 } = {}) {
  const clock = fakeClock();
  const log = { requests: [], states: [], stored: [], toggles: [], contributing: [], earned: [], verified: [], health: [], detections: 0 };
  const routes = {
    '/v1/worker/register': { token: 'tok1', standing: 'new' },
    '/v1/worker/next': {},
    '/v1/worker/result': { accepted: true },
    '/v1/worker/earnings': { earned: 0, verified: 0 },
    '/v1/health': { ok: true, workers: 3 },
    ...coord,
  };
  const answer = async (url, body) => {
    const path = new URL(url).pathname;
    log.requests.push({ path, url, body });
    const route = routes[path];
    const reply = typeof route === 'function' ? route({ url, body }) : route;
    if (reply instanceof Error) throw reply;
    return reply;
  };
  const env = { account };
  const worker = createEarnWorker({
    coord: COORD,
    getJson: (url) => answer(url),
    postJson: (url, obj) => answer(url, obj),
    detectModel: detect ?? (async () => (log.detections++, model)),
    model: () => model,
    runModel: runModel ?? (async (task) => `answer to ${task.taskId}`),
    account: () => env.account,
    requireWallet: () => env.account !== null,
    storeSwitch: (v) => log.stored.push(v),
    view: {
      toggle: (on) => log.toggles.push(on),
      contributing: (on) => log.contributing.push(on),
      state: (text) => log.states.push(text),
      earned: (text) => log.earned.push(text),
      verified: (text) => log.verified.push(text),
      health: (h) => log.health.push(h),
    },
    timers: clock,
    random,
  });
  const paths = () => log.requests.map((r) => r.path.replace('/v1/worker/', '').replace('/v1/', ''));
  return { worker, clock, log, env, routes, paths };
}

test('switch-on failures come in order: no wallet, no model, coordinator unreachable or not JSON', async () => {
  const cases = [
    ['no wallet', { account: null }, undefined, 0, []],
    ['no model', { model: null }, TEXTS.noModel, 1, []],
    ['coordinator down', { coord: { '/v1/worker/register': new TypeError('Failed to fetch') } }, TEXTS.noCoordinator, 1, ['register']],
    ['register not JSON', { coord: { '/v1/worker/register': new SyntaxError('Unexpected token <') } }, TEXTS.noCoordinator, 1, ['register']],
  ];
  for (const [what, setup, state, detections, requests] of cases) {
    const { worker, clock, log, paths } = harness(setup);
    await worker.setEarn(true);
    assert.deepEqual(log.toggles, [true, false], what);
    assert.deepEqual(log.stored, ['0'], what);
    assert.equal(log.states.at(-1), state, what);
    assert.equal(log.detections, detections, what);
    assert.deepEqual(paths(), requests, what);
    assert.equal(clock.count(), 0, `${what}: no timers`);
    assert.equal(worker.state().on, false, what);
  }
});

test('a successful switch-on stores "1", starts both timers and refreshes health at once; off stops them', async () => {
  const { worker, clock, log, paths } = harness({ coord: { '/v1/worker/earnings': { earned: 1.23456, verified: 4 } } });
  await worker.setEarn(true);
  assert.deepEqual(log.stored, ['1']);
  assert.equal(log.states.at(-1), 'Contributing with tiny.');
  assert.equal(clock.count(), 2);
  assert.deepEqual(paths(), ['register', 'health', 'earnings']);
  assert.deepEqual(log.health.at(-1), { coord: 'online', workers: '3', addr: `${ADDR.slice(0, 20)}…${ADDR.slice(-6)}`, worker: 'Connected' });
  assert.deepEqual([log.earned, log.verified, worker.state().tvo, worker.state().tasks], [['1.2346'], ['4'], 1.2346, 4]);
  assert.deepEqual(log.requests[0].body, { id: ADDR, miner: true, capabilities: ['text'] });

  await clock.advance(HEALTH_MS);
  assert.equal(paths().filter((p) => p === 'health').length, 2, 'health every 8 s');
  assert.equal(paths().filter((p) => p === 'next').length, Math.floor(HEALTH_MS / TICK_MS), 'a tick every 1.5 s');

  await worker.setEarn(false);
  assert.deepEqual([log.stored.at(-1), log.states.at(-1), clock.count()], ['0', 'Off.', 0]);
  assert.equal(log.health.at(-1).worker, 'Not connected');
});

test('the worker identifier: the full talvo: address, else "desktop-" and a whole number below 1000000', async () => {
  const cases = [
    [{ primaryAddr: ADDR }, 0.5, ADDR],
    [{ primaryAddr: 'kaspa:qq' }, 0.1234567, 'desktop-123456'],
    [{ primaryAddr: `${ADDR.slice(0, -1)}${ADDR.endsWith('q') ? 'p' : 'q'}` }, 0.1234567, 'desktop-123456'],  // a typo
    [null, 0, 'desktop-0'],
    [null, 0.9999999999, 'desktop-999999'],
  ];
  for (const [account, draw, id] of cases) {
    const { worker, log } = harness({ account, random: () => draw });
    await worker.register();
    assert.equal(log.requests[0].body.id, id);
  }
});

test('"unknown worker" registers again in the same tick, as "desktop-" once the wallet is locked', async () => {
  let tokens = 0;
  const { worker, clock, log, env, paths } = harness({
    coord: {
      '/v1/worker/register': () => ({ token: `tok${++tokens}` }),
      '/v1/worker/next': ({ url }) => (url.endsWith('tok1') ? { error: 'unknown worker' } : { taskId: 0 }),
    },
  });
  await worker.setEarn(true);
  env.account = null; // wallet locked while the worker runs
  log.requests.length = 0;
  await clock.advance(TICK_MS);
  assert.deepEqual(paths(), ['next', 'register']);
  assert.equal(log.requests[1].body.id, 'desktop-500000');
  assert.equal(worker.state().token, 'tok2');
  await clock.advance(TICK_MS);
  assert.equal(log.requests[2].url, `${COORD}/v1/worker/next?token=tok2`);
});

test('a taskId of 0, the empty text, false or null is no task; any other value is echoed in the result', async () => {
  for (const taskId of [0, '', false, null, undefined]) {
    const { worker, clock, log, paths } = harness({ coord: { '/v1/worker/next': { taskId, ask: 'a' } } });
    await worker.setEarn(true);
    await clock.advance(TICK_MS);
    assert.equal(log.states.at(-1), TEXTS.waiting, `taskId ${taskId}`);
    assert.ok(!paths().includes('result'));
  }
  for (const taskId of ['t-7', 42, { n: 1 }]) {
    const { worker, clock, log } = harness({ coord: { '/v1/worker/next': { taskId, ask: 'a' } } });
    await worker.setEarn(true);
    await clock.advance(TICK_MS);
    const result = log.requests.find((r) => r.path === '/v1/worker/result');
    assert.deepEqual(result.body, { token: 'tok1', taskId, answer: `answer to ${taskId}` });
    assert.deepEqual(log.states.slice(-2), ['Answering a task with tiny…', TEXTS.submitted]);
  }
});

test('a failing model answers "__error__"; a failing result or earnings request is ignored', async () => {
  const { worker, clock, log } = harness({
    coord: { '/v1/worker/next': { taskId: 't1' }, '/v1/worker/result': new TypeError('down'), '/v1/worker/earnings': new TypeError('down') },
    runModel: async () => {
      throw new Error('HTTP status 500');
    },
  });
  await worker.setEarn(true);
  await clock.advance(TICK_MS);
  assert.equal(log.requests.find((r) => r.path === '/v1/worker/result').body.answer, '__error__');
  assert.equal(log.states.at(-1), TEXTS.runnerFailed('HTTP status 500')); // never "Answer submitted"
  assert.deepEqual([log.earned, log.verified], [[], []]);
});

test('three runner failures in a row pause the worker: no task is taken until the runner answers again', async () => {
  let runnerUp = false;
  let detections = 0;
  const { worker, clock, log, paths } = harness({
    coord: { '/v1/worker/next': { taskId: 't1' } },
    detect: async () => (detections++, detections === 1 || runnerUp ? 'tiny' : null),
    runModel: async (task) => {
      if (!runnerUp) throw new Error('connection refused');
      return `answer to ${task.taskId}`;
    },
  });
  await worker.setEarn(true);
  await clock.advance(TICK_MS * 2);
  assert.equal(log.states.at(-1), TEXTS.runnerFailed('connection refused'));
  await clock.advance(TICK_MS);
  assert.equal(log.states.at(-1), TEXTS.paused('connection refused'));
  assert.equal(log.health.at(-1).worker, 'Paused');
  assert.equal(worker.state().ticking, false);
  const asked = paths().filter((p) => p === 'next').length;
  assert.equal(asked, 3);
  await clock.advance(RUNNER_RETRY_MS * 2); // the runner still fails its check: nothing is asked of the coordinator
  assert.equal(paths().filter((p) => p === 'next').length, asked);
  assert.equal(paths().filter((p) => p === 'result').length, 3);
  runnerUp = true;
  await clock.advance(RUNNER_RETRY_MS);
  assert.equal(log.states.at(-1), TEXTS.contributing('tiny'));
  await clock.advance(TICK_MS);
  assert.equal(log.states.at(-1), TEXTS.submitted);
  assert.equal(log.requests.filter((r) => r.path === '/v1/worker/result').at(-1).body.answer, 'answer to t1');
  await clock.advance(HEALTH_MS);
  assert.equal(log.health.at(-1).worker, 'Connected');
});

test('a switch-off while paused stops the runner checks; a success between failures starts the count over', async () => {
  let calls = 0;
  const { worker, clock } = harness({
    coord: { '/v1/worker/next': { taskId: 't1' } },
    runModel: async () => {
      calls += 1;
      if (calls % 3 === 0) return 'fine'; // fail, fail, succeed: never three in a row
      throw new Error('HTTP status 500');
    },
  });
  await worker.setEarn(true);
  await clock.advance(TICK_MS * 9);
  assert.equal(worker.state().paused, null);
  assert.equal(worker.state().ticking, true);
  const failing = harness({ coord: { '/v1/worker/next': { taskId: 't1' } }, runModel: async () => { throw new Error('down'); } });
  await failing.worker.setEarn(true);
  await failing.clock.advance(TICK_MS * 3);
  assert.equal(failing.worker.state().paused, 'down');
  await failing.worker.setEarn(false);
  assert.equal(failing.clock.count(), 0);
  assert.equal(failing.log.states.at(-1), TEXTS.off);
});

test('a tick without a token registers; an unreachable coordinator shows "retrying" and the next tick tries again', async () => {
  let up = true;
  const { worker, clock, log, paths } = harness({
    coord: {
      '/v1/worker/register': () => (up ? {} : new TypeError('Failed to fetch')), // first reply has no token
      '/v1/worker/next': () => (up ? { taskId: '' } : new SyntaxError('not JSON')),
    },
  });
  await worker.setEarn(true);
  assert.deepEqual([worker.state().on, worker.state().token], [true, null]);
  up = false;
  log.requests.length = 0;
  await clock.advance(TICK_MS * 2);
  assert.deepEqual(paths(), ['register', 'register']);
  assert.equal(log.states.at(-1), TEXTS.retrying);
  up = true;
  await clock.advance(TICK_MS);
  assert.equal(worker.state().token, null, 'still no token in the reply');
});

test('a tick overtaken by a switch-off sends nothing and leaves "Off."', async () => {
  // Off while the model answers, while the next task is fetched, and off and on again while the model answers.
  const cases = [['model', false], ['next', false], ['model', true]];
  for (const [waitingOn, onAgain] of cases) {
    const what = `off during ${waitingOn}${onAgain ? ', then on again' : ''}`;
    const model = deferred();
    const next = deferred();
    let fetched = 0;
    const { worker, clock, log, paths } = harness({
      coord: { '/v1/worker/next': () => (++fetched === 1 && waitingOn === 'next' ? next.promise : { taskId: `t${fetched}` }) },
      runModel: () => model.promise,
    });
    await worker.setEarn(true);
    await clock.advance(TICK_MS);
    await worker.setEarn(false);
    if (onAgain) await worker.setEarn(true);
    const statesBefore = log.states.length;
    next.resolve({ taskId: 't1' });
    model.resolve('late');
    await settle();
    assert.ok(!paths().includes('result'), `${what}: no answer sent`);
    assert.deepEqual(log.states.slice(statesBefore), [], `${what}: the state line is left alone`);
    assert.equal(log.states.at(-1), onAgain ? TEXTS.contributing('tiny') : TEXTS.off, what);
  }
});

test('the runner warning shows while the worker is off and hides while it contributes', async () => {
  const { worker, log } = harness();
  await worker.setEarn(true);
  await worker.setEarn(false);
  const noModel = harness({ model: null });
  await noModel.worker.setEarn(true);
  assert.deepEqual([log.contributing, noModel.log.contributing], [[true, false], [false]]);
});

test('an earnings reply that arrives after a newer one changes nothing', async () => {
  const replies = [deferred(), deferred()];
  let asked = 0;
  const { worker, log } = harness({ coord: { '/v1/worker/earnings': () => replies[asked++].promise } });
  await worker.register();
  const older = worker.pollEarnings();
  const newer = worker.pollEarnings();
  replies[1].resolve({ earned: 2, verified: 5 });
  await newer;
  replies[0].resolve({ earned: 1, verified: 4 });
  await older;
  assert.deepEqual([log.earned, log.verified], [['2'], ['5']]);
});

test('one task in flight: with a 10 s model, ticks during the answer do nothing', async () => {
  const answers = [];
  let taskIds = 0;
  const { worker, clock, paths } = harness({
    coord: { '/v1/worker/next': () => ({ taskId: `t${++taskIds}` }) },
    runModel: () => {
      const d = deferred();
      answers.push(d);
      return d.promise;
    },
  });
  await worker.setEarn(true);
  await clock.advance(10000);
  assert.equal(paths().filter((p) => p === 'next').length, 1, 'one task fetched while the model works');
  assert.equal(answers.length, 1);
  answers[0].resolve('done');
  await settle();
  await clock.advance(TICK_MS);
  assert.equal(answers.length, 2, 'the next tick takes the next task');
  assert.deepEqual(paths().filter((p) => p === 'result').length, 1);
});

test('a registered worker reads "Not connected" while the coordinator is unreachable, by health or by a task request', async () => {
  for (const path of ['/v1/health', '/v1/worker/next']) {
    const { worker, clock, log, routes } = harness();
    await worker.setEarn(true);
    assert.equal(log.health.at(-1).worker, 'Connected', path);
    routes[path] = new TypeError('Failed to fetch');
    await clock.advance(HEALTH_MS);
    assert.equal(log.health.at(-1).worker, 'Not connected', path);
    routes[path] = path === '/v1/health' ? { ok: true, workers: 3 } : {};
    await clock.advance(HEALTH_MS);
    assert.equal(log.health.at(-1).worker, 'Connected', `${path}: reached again`);
  }
});

test('health: workers as they come (text too), "-" when absent or null, "unreachable" on failure', async () => {
  const cases = [
    [{ workers: 0 }, ['online', '0']],
    [{ workers: 12, extra: true }, ['online', '12']],
    [{ workers: '<b>7</b>' }, ['online', '<b>7</b>']],
    [{ ok: true }, ['online', '-']],
    [{ workers: null }, ['online', '-']],
    [{ workers: { n: 1 } }, ['online', '-']],
    [new TypeError('Failed to fetch'), ['unreachable', '-']],
  ];
  for (const [reply, want] of cases) {
    const { worker, log } = harness({ coord: { '/v1/health': reply }, account: null });
    await worker.health();
    const { coord, workers, addr, worker: connected } = log.health[0];
    assert.deepEqual([coord, workers, addr, connected], [...want, 'No wallet', 'Not connected'], JSON.stringify(reply));
  }
});

test('earnings: numbers only, 4 decimals in the shortest plain form; anything else changes nothing', async () => {
  const cases = [
    [{ earned: 0.00004, verified: 2 }, ['0'], ['2']],
    [{ earned: 12.34567 }, ['12.3457'], []],
    [{ earned: '5', verified: '9' }, [], []],
    [new SyntaxError('not JSON'), [], []],
  ];
  for (const [reply, earned, verified] of cases) {
    const { worker, log } = harness({ coord: { '/v1/worker/earnings': reply } });
    await worker.register();
    await worker.pollEarnings();
    assert.deepEqual([log.earned, log.verified], [earned, verified], JSON.stringify(reply));
  }
  const table = [[1.23456, '1.2346'], [2.5, '2.5'], [3, '3'], [0, '0'], [0.00005001, '0.0001'], [123456789.1, '123456789.1'], [1e21, '1000000000000000000000'], [-0.00001, '0']];
  for (const [tvo, shown] of table) assert.equal(fmtEarned(tvo), shown, String(tvo));
});

test('a switch-off during detection wins over the switch-on that was still detecting', async () => {
  const detection = deferred();
  const { worker, clock, log, paths } = harness({ detect: () => detection.promise });
  const switchingOn = worker.setEarn(true);
  await worker.setEarn(false);
  detection.resolve('tiny');
  await switchingOn;
  assert.deepEqual([worker.state().on, clock.count(), log.stored, log.states.at(-1)], [false, 0, ['0'], 'Off.']);
  assert.ok(!paths().includes('register'));
});
