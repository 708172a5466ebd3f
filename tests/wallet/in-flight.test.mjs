// Many requests, a few at a time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mapInFlight } from '../../page/wallet/wallet.js';

test('mapInFlight keeps at most its limit open, a slot moving on as soon as its answer comes, and gives results in order', async () => {
  let open = 0;
  let most = 0;
  const delays = [30, 1, 1, 1, 1, 1, 1, 1, 1, 1];
  const finished = [];
  const results = await mapInFlight(delays.map((ms, i) => ({ ms, i })), 3, async ({ ms, i }) => {
    most = Math.max(most, ++open);
    await new Promise((r) => setTimeout(r, ms));
    open--;
    finished.push(i);
    return i * 2;
  });
  assert.equal(most, 3);
  assert.deepEqual(results, delays.map((_, i) => i * 2));
  // The slow first item holds one slot while the other two go through everything else: in batches,
  // the items after the first three would wait for it.
  assert.equal(finished.at(-1), 0);
  assert.deepEqual(await mapInFlight([], 4, async () => 1), []);
});
