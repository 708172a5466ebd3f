// Every answer the page reads from the coordinator, and from a model runner through its own requests in
// browser mode, is capped in size and limited in time, against the stand-ins' endless and oversized answers.
import assert from 'node:assert/strict';
import { after, before, mock, test } from 'node:test';
import { MAX_ANSWER_BYTES } from '../../page/wallet/wallet.js';
import { RUNNER_GET_TIMEOUT_MS, RUNNER_POST_TIMEOUT_MS, hget, hpost } from '../../page/src/host/local-http.js';
import { COORD_TIMEOUT_MS, coordGet, coordPost } from '../../page/src/screens/earn/earn-worker.js';
import { startService } from '../lib/services.mjs';

let coordinator;
let runner;
before(async () => {
  [coordinator, runner] = await Promise.all([startService('coordinator'), startService('model-runner')]);
});
after(() => Promise.all([coordinator?.stop(), runner?.stop()]));

/** [name, service, request(), its time limit] */
const requests = () => [
  ['coordinator GET', coordinator, () => coordGet(`${coordinator.origin}/v1/health`), COORD_TIMEOUT_MS],
  ['coordinator POST', coordinator, () => coordPost(`${coordinator.origin}/v1/worker/register`, { id: 'w', miner: true, capabilities: ['text'] }), COORD_TIMEOUT_MS],
  ['runner GET', runner, () => hget(`${runner.origin}/api/tags`, ''), RUNNER_GET_TIMEOUT_MS],
  ['runner POST', runner, () => hpost(`${runner.origin}/api/chat`, { model: 'm', stream: false, messages: [{ role: 'user', content: 'hi' }] }, ''), RUNNER_POST_TIMEOUT_MS],
];

test('an answer over the cap fails without being read whole; one just under it is read', async () => {
  for (const [name, service, request] of requests()) {
    await service.control({ padBytes: MAX_ANSWER_BYTES });
    await assert.rejects(request(), /answer too large/, name);
  }
  const [[name, service, request]] = requests(); // one cap shared by all
  await service.control({ padBytes: MAX_ANSWER_BYTES - 4096 });
  assert.equal((await request()).pad.length, MAX_ANSWER_BYTES - 4096, name);
  await Promise.all([coordinator.control({ padBytes: 0 }), runner.control({ padBytes: 0 })]);
});

test('an answer that never ends fails once the request\'s time limit has passed', async (t) => {
  for (const [name, service, request, limitMs] of requests()) {
    await service.control({ endless: true });
    mock.timers.enable({ apis: ['setTimeout'] });
    try {
      const pending = request();
      let failed = null;
      pending.catch((e) => (failed = e));
      await service.state(); // the stand-in is answering: the request is under way
      mock.timers.tick(limitMs);
      await assert.rejects(pending, /timed out/, name);
      assert.ok(failed, name);
    } finally {
      mock.timers.reset();
      await service.control({ endless: false });
    }
  }
});
