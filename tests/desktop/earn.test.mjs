// The Earn worker in the real window: runner requests go through the host's relay (the page's own origin
// is not one the runner accepts), with the bearer key, and a runner slower than the relay's limit makes
// the worker answer "__error__"; a runner that fails three times in a row pauses the worker until it answers
// again. The coordinator stand-in listens at the devnet profile's address.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { addrFromPriv, unhex } from '../../page/wallet/wallet.js';
import { startService } from '../lib/services.mjs';
import { missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { openWindow } from '../lib/window-suite.mjs';

const ADDRESS = addrFromPriv(unhex('02'.padStart(64, '0')));
const COORD_PORT = new URL(JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url))).coordinatorApi).port;
const RELAY_POST_LIMIT_MS = 1500;

test('Earn in the window: model detection and answers through the relay, a pause while the runner fails, "__error__" past its limit', { skip: missingPrerequisite(), timeout: 180000 }, async (t) => {
  let coordinator;
  let runner;
  const w = await openWindow({
    start: async () => ([coordinator, runner] = await Promise.all([
      startService('coordinator', ['--port', COORD_PORT, '--quorum', '2', '--peers', '1']),
      startService('model-runner', ['--key', 'k1']),
    ])),
    args: ['--automation', `--relay-post-limit-ms=${RELAY_POST_LIMIT_MS}`],
  });
  t.after(w.close);
  const { session, text } = w;
  const js = (script, args) => session.execute(script, args);
  const setValue = (id, value) =>
    js(`const el = document.getElementById(arguments[0]); el.value = arguments[1]; el.dispatchEvent(new Event('change'))`, [id, value]);
  const ours = async () => (await coordinator.state()).results.filter((r) => r.worker === ADDRESS);

  await session.click('#nav-earn');
  await setValue('earn-key', 'k1');
  await setValue('earn-base', runner.origin);
  await waitFor(async () => (await text('earn-model')) === 'talvo-tiny:1b', 10000, 'the detected model');
  const listing = (await runner.state()).requests.filter((r) => r.path === '/api/tags').at(-1);
  assert.equal(listing.authorization, 'Bearer k1');

  const direct = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0], { headers: { Authorization: 'Bearer k1' } }).then(() => done('reached'), () => done('refused'));`,
    [`${runner.origin}/api/tags`],
  );
  assert.equal(direct, 'refused', 'the page\'s own origin cannot read the runner');

  await js(`window.__talvoDevnet.setAccount({ type: 'key', primaryAddr: arguments[0], keys: [], keyByAddr: new Map(), funded: [], total: 0n })`, [ADDRESS]);
  await session.click('#nav-earn');
  await session.click('#earn-toggle');
  await waitFor(async () => (await ours()).length >= 2, 15000, 'two answered tasks');
  assert.deepEqual((await ours()).slice(0, 2).map((r) => r.answer), ['positive', 'Blocks arrive every second on the TALVO network.']);
  assert.ok((await runner.state()).requests.filter((r) => r.path === '/api/chat').every((r) => r.authorization === 'Bearer k1'));
  await waitFor(async () => (await text('earn-coord')) === 'online' && (await text('earn-worker')) === 'Connected', 12000, 'the health card');
  await w.screenshot(t, 'earn-desktop');

  // Three runner failures in a row pause the worker: it says why, tells the coordinator nothing more,
  // and resumes by itself once the runner answers (it is tried every 30 s).
  await runner.control({ errorStatus: 500 });
  await waitFor(async () => (await text('earn-state')).startsWith('Paused: the model runner fails ('), 30000, 'the pause');
  assert.match(await text('earn-state'), /^Paused: the model runner fails \(.*500.*\)\. Trying it again every 30 s\.$/);
  assert.notEqual(await text('earn-worker'), 'Connected');
  await w.screenshot(t, 'earn-paused');
  const toldBeforePause = (await ours()).length;
  await new Promise((ok) => setTimeout(ok, 5000)); // a worker that still took tasks would answer one a second
  assert.equal((await ours()).length, toldBeforePause, 'the coordinator is told nothing while paused');
  await runner.control({ errorStatus: 0 });
  await waitFor(async () => (await ours()).slice(toldBeforePause).some((r) => r.answer !== '__error__'), 45000, 'answers again');
  await waitFor(async () => (await text('earn-worker')) === 'Connected', 12000, 'Connected again');

  const errorsBefore = (await ours()).filter((r) => r.answer === '__error__').length;
  await runner.control({ latencyMs: RELAY_POST_LIMIT_MS + 1500 });
  await waitFor(async () => (await ours()).filter((r) => r.answer === '__error__').length > errorsBefore, 20000, 'an "__error__" answer');
  await session.click('#earn-toggle');
  assert.equal(await text('earn-state'), 'Off.');
});
