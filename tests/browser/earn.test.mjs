// The Earn worker in a plain browser (browser mode) against the coordinator and model runner stand-ins.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSuite } from '../lib/browser-suite.mjs';
import { startService } from '../lib/services.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { COORD_TIMEOUT_MS, TEXTS } from '../../page/src/screens/earn/earn-worker.js';

// A real address: Earn registers only under an address that passes the exact payout rule.
const ADDR = 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme';
let coordinator;
let runner;
const suite = browserSuite({
  start: async () =>
    ([coordinator, runner] = await Promise.all([startService('coordinator', ['--quorum', '2', '--peers', '1']), startService('model-runner')])),
  profile: () => ({ coordinatorApi: coordinator.origin }),
});

const openEarn = (t, storage = {}, { clock = false } = {}) =>
  suite.open(t, { hash: '#earn', storage, prepare: clock ? (tab) => tab.clock.install() : undefined });

const openWallet = (page) =>
  page.evaluate((addr) => window.__talvoDevnet.setAccount({ type: 'key', primaryAddr: addr, keys: [], keyByAddr: new Map(), funded: [], total: 0n }), ADDR);
const texts = (page, ids) => page.evaluate((list) => Object.fromEntries(list.map((id) => [id, document.getElementById(id).textContent])), ids);
const waitText = (page, id, want, ms = 10000) =>
  page.waitForFunction(([el, text]) => document.getElementById(el).textContent === text, [id, want], { timeout: ms });

test('switched on with an open wallet, the worker answers tasks and shows the coordinator\'s figures', async (t) => {
  await runner.control({ key: 'sekret' });
  t.after(() => runner.control({ key: null }));
  const { page, errors } = await openEarn(t);
  await page.fill('#earn-key', ' sekret ');
  await page.fill('#earn-base', runner.origin);
  await page.dispatchEvent('#earn-base', 'change');
  await waitText(page, 'earn-model', 'talvo-tiny:1b');
  await openWallet(page);
  await page.click('#earn-toggle');
  await waitText(page, 'earn-worker', 'Connected');
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '1');
  assert.equal(await page.isVisible('#earn-hint'), false, 'no warning about what it needs while it contributes');

  const ours = (state) => state.results.filter((r) => r.worker === ADDR);
  const { results } = await waitFor(async () => {
    const state = await coordinator.state();
    return ours(state).length >= 3 && state;
  }, 15000, 'three answered tasks');
  assert.deepEqual(ours({ results }).slice(0, 3).map((r) => [r.taskId, r.answer]), [
    ['t1', 'positive'],
    ['t2', 'Blocks arrive every second on the TALVO network.'],
    ['t3', 'spam'],
  ]);
  await page.waitForFunction(() => Number(document.getElementById('earn-tasks').textContent) >= 2);
  const shown = await texts(page, ['earn-tasks', 'earn-verified', 'earn-tvo', 'earn-addr', 'earn-coord', 'earn-workers', 'earn-state']);
  assert.equal(shown['earn-verified'], `${shown['earn-tasks']} verified`);
  assert.match(shown['earn-tvo'], /^0\.\d{1,4}$/);
  assert.equal(shown['earn-addr'], `${ADDR.slice(0, 20)}…${ADDR.slice(-6)}`);
  assert.deepEqual([shown['earn-coord'], shown['earn-workers']], ['online', '2']);
  assert.match(shown['earn-state'], /^(Answering a task with talvo-tiny:1b…|Answer submitted, verifying with the quorum…)$/);

  // Every runner request carried the trimmed key; the chat bodies are the dialect's.
  const { requests } = await runner.state();
  assert.ok(requests.length >= 4);
  assert.deepEqual(new Set(requests.map((r) => r.authorization)), new Set(['Bearer sekret']));
  assert.equal(JSON.parse(requests.find((r) => r.path === '/api/chat').body).options.num_predict, 30);

  // A coordinator that forgot its workers: the worker registers again by itself, under the same address.
  await coordinator.control({ forget: true });
  await waitFor(async () => (await coordinator.state()).workers.some((w) => w.id === ADDR), 10000, 're-registration');
  await page.click('#earn-toggle');
  assert.deepEqual(await texts(page, ['earn-state']), { 'earn-state': 'Off.' });
  assert.equal(await page.isVisible('#earn-hint'), false, 'a model and a wallet are there: nothing is missing');
  await waitText(page, 'earn-worker', 'Not connected');
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '0');
  assert.deepEqual(errors, []);
});

test('after a restart the switch left on comes back once a wallet opens, the last figures show meanwhile, and the warning goes once a model and a wallet are there', async (t) => {
  const storage = { talvo_earn: '1', talvo_earn_totals: JSON.stringify({ earned: '1.5', verified: '7' }) };
  const { page, errors } = await openEarn(t, storage);
  assert.deepEqual(await texts(page, ['earn-state', 'earn-tvo', 'earn-tasks', 'earn-verified']), {
    'earn-state': TEXTS.waitWallet, 'earn-tvo': '1.5', 'earn-tasks': '7', 'earn-verified': '7 verified',
  });
  await page.fill('#earn-base', runner.origin);
  await page.dispatchEvent('#earn-base', 'change');
  await waitText(page, 'earn-model', 'talvo-tiny:1b');
  assert.equal(await page.isVisible('#earn-hint'), true, 'no wallet yet');
  await openWallet(page);
  await waitText(page, 'earn-worker', 'Connected');
  assert.equal(await page.evaluate(() => document.getElementById('earn-toggle').checked), true);
  await page.click('#earn-toggle');
  assert.equal(await page.isVisible('#earn-hint'), false, 'off, with a model and a wallet there');
  assert.deepEqual(errors, []);
});

test('a coordinator answer that never ends times out like a failure, and the next tick works again', async (t) => {
  const { page, errors } = await openEarn(t, {}, { clock: true });
  await page.fill('#earn-base', runner.origin);
  await openWallet(page);
  await page.click('#earn-toggle');
  await waitText(page, 'earn-worker', 'Connected');
  await coordinator.control({ endless: true });
  t.after(() => coordinator.control({ endless: false }));
  // Time runs on by itself too; jumping past the limit ends whichever request now hangs.
  await waitFor(async () => {
    await page.clock.fastForward(COORD_TIMEOUT_MS);
    return (await texts(page, ['earn-state']))['earn-state'] === 'Coordinator unreachable, retrying…';
  }, 15000, 'the hung tick to end');
  await coordinator.control({ endless: false });
  const answered = (await coordinator.state()).results.filter((r) => r.worker === ADDR).length;
  await waitFor(async () => (await coordinator.state()).results.filter((r) => r.worker === ADDR).length > answered, 15000, 'a task answered after the stall');
  assert.deepEqual(errors, []);
});

test('switch-on failures: no model at the runner, then a coordinator answering with a page that is not JSON', async (t) => {
  const { page } = await openEarn(t);
  await openWallet(page);
  await page.fill('#earn-base', 'http://127.0.0.1:9'); // nothing listens there
  await page.click('#earn-toggle');
  await waitText(page, 'earn-state', 'No local model found. Start a model runner (Ollama, LM Studio, ...) and pick it above, then try again.');
  assert.deepEqual([await page.isChecked('#earn-toggle'), await texts(page, ['earn-model'])], [false, { 'earn-model': 'none detected' }]);

  await coordinator.control({ notJson: true });
  t.after(() => coordinator.control({ notJson: false }));
  await page.fill('#earn-base', runner.origin);
  await page.click('#earn-toggle');
  await waitText(page, 'earn-state', 'Could not reach the Vantrel coordinator.');
  assert.equal(await page.isChecked('#earn-toggle'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '0');
});

test('runner and coordinator texts reach the screen as plain text', async (t) => {
  const markup = '<img src=x id=injected onerror="window.__pwned=1">';
  await runner.control({ models: [markup] });
  t.after(() => runner.control({ models: ['talvo-tiny:1b', 'qwen2.5:0.5b'] }));
  const { page } = await openEarn(t);
  await page.fill('#earn-base', runner.origin);
  await page.dispatchEvent('#earn-base', 'change');
  await waitText(page, 'earn-model', markup);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('injected'), window.__pwned ?? null]), [null, null]);
});

test('the runner selector empties the base field, so detection asks the new dialect\'s default address', async (t) => {
  const { page } = await openEarn(t);
  const asked = [];
  page.on('request', (r) => asked.push(r.url()));
  await page.fill('#earn-base', runner.origin);
  await page.selectOption('#earn-runner', 'openai');
  await waitText(page, 'earn-model', 'none detected');
  assert.equal(await page.inputValue('#earn-base'), '');
  assert.ok(asked.includes('http://localhost:1234/v1/models'), asked.join());
});

test('a switch stored as "1" meets no open wallet at start: no toast, "1" kept, no registration; a press meanwhile decides', async (t) => {
  const before = (await coordinator.state()).workers.length;
  const { page } = await openEarn(t, { talvo_earn: '1' });
  assert.equal(await page.$eval('#toast', (el) => el.className.includes('show')), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '1');
  assert.equal(await page.isChecked('#earn-toggle'), false);
  // A press with no wallet open asks for one and ends off: the switch of the last run is dropped.
  await page.click('#earn-toggle');
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_earn')), '0');
  await openWallet(page);
  await page.waitForTimeout(500);
  assert.equal(await page.isChecked('#earn-toggle'), false, 'a switch turned off before the wallet opened stays off');
  assert.equal((await coordinator.state()).workers.length, before);
});
