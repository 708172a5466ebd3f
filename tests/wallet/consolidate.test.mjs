// The plan of a consolidation: runs of at most 800 coins, and the runs not worth a transaction.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as w from '../../page/wallet/wallet.js';

const coins = (count, amount) => Array.from({ length: count }, (_, i) => ({ owner: `a${i % 3}`, coin: { i }, amount }));

test('consolidation plan: runs of at most 800 coins; a lone last coin and a run below its fee stay as they are', () => {
  const cases = [
    // spendable coins, run lengths, coins merged, coins there will be
    { spendable: coins(2000, 100000n), runs: [800, 800, 400], merged: 2000, remain: 3 },
    { spendable: coins(1601, 100000n), runs: [800, 800], merged: 1600, remain: 3 }, // the 1601st alone would only pay a fee
    { spendable: [...coins(800, 100000n), ...coins(2, 5000n)], runs: [800], merged: 800, remain: 3 }, // 10000 drib cannot pay 20000
  ];
  for (const { spendable, runs, merged, remain } of cases) {
    const plan = w.consolidationPlan(spendable, w.FEE_DRIB);
    assert.deepEqual(plan.runs.map((run) => run.length), runs);
    assert.deepEqual([plan.coins, plan.remain, plan.feeDrib], [merged, remain, w.FEE_DRIB * BigInt(runs.length)]);
  }
});

test('a run as a send\'s coin map: owners in the order they first come, each with its coins in run order', () => {
  const run = coins(5, 7n);
  const { coins: byOwner, sum } = w.runCoins(run);
  assert.deepEqual([...byOwner].map(([owner, list]) => [owner, list.map((c) => c.i)]), [['a0', [0, 3]], ['a1', [1, 4]], ['a2', [2]]]);
  assert.equal(sum, 35n);
});
