// Merging many small coins into few, so that one transaction can spend the whole balance again.
import { MAX_INPUTS } from './tx.js';

const sumOf = (coins) => coins.reduce((sum, c) => sum + c.amount, 0n);

/**
 * The transactions that merge `spendable` (splitCoins' list) paying `fee` each: runs of at most
 * MAX_INPUTS coins in gathered order, each paid whole, less the fee, to one address. A run of one
 * coin, or one that would not cover its fee, is left as it is. Gives { runs, coins (how many are
 * merged), feeDrib (all fees), remain (the spendable coins there will be: those left and one per run) }.
 */
export function consolidationPlan(spendable, fee) {
  const runs = [];
  for (let i = 0; i < spendable.length; i += MAX_INPUTS) {
    const run = spendable.slice(i, i + MAX_INPUTS);
    if (run.length > 1 && sumOf(run) > fee) runs.push(run);
  }
  const coins = runs.reduce((n, run) => n + run.length, 0);
  return { runs, coins, feeDrib: fee * BigInt(runs.length), remain: spendable.length - coins + runs.length };
}

/** The coins of one run as a send's coin map (owner → coins, in the run's order) and their sum. */
export function runCoins(run) {
  const byOwner = new Map();
  for (const { owner, coin } of run) {
    if (!byOwner.has(owner)) byOwner.set(owner, []);
    byOwner.get(owner).push(coin);
  }
  return { coins: byOwner, sum: sumOf(run) };
}
