// Many requests, a few at a time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mapInFlight } from '../../page/wallet/wallet.js';

test('mapInFlight keeps at most its limit open, a slot moving on as soon as its answer comes, and gives results in order', async () => {
  const ITEMS = 10;
  let open = 0;
  let most = 0;
  const finished = [];
  // The first item is answered only once every other one was (or after 2 s): a slot held by a slow
  // answer must not hold up the rest, as a batch would.
  let othersDone;
  const others = new Promise((resolve) => (othersDone = resolve));
  const results = await mapInFlight(Array.from({ length: ITEMS }, (_, i) => i), 3, async (i) => {
    most = Math.max(most, ++open);
    await (i === 0 ? Promise.race([others, new Promise((r) => setTimeout(r, 2000))]) : new Promise((r) => setTimeout(r, 1)));
    open--;
    finished.push(i);
    if (finished.length === ITEMS - 1 && !finished.includes(0)) othersDone();
    return i * 2;
  });
  assert.equal(most, 3);
  assert.deepEqual(results, Array.from({ length: ITEMS }, (_, i) => i * 2));
  assert.equal(finished.at(-1), 0);
  assert.deepEqual(await mapInFlight([], 4, async () => 1), []);
});
