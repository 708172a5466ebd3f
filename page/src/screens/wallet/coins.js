// The open account's coins as a send spends them: fetched from the explorer, and split into what
// can be spent now and what is still maturing.
import { exactInt, getDag, getUtxos } from '../../../wallet/wallet.js';

// The coin selection's maturity rule: a coin is spendable once the virtual DAA score is more than
// this far past the score of the block that holds it.
const MATURITY = 200n;

/** The virtual DAA score and the coins of the funded addresses (or the first one), fetched one address after the other. */
export async function fetchCoins(acct) {
  const { daa } = await getDag();
  const coins = new Map();
  for (const entry of acct.funded.length ? acct.funded : acct.keys.slice(0, 1)) coins.set(entry.addr, await getUtxos(entry.addr));
  return { daa, coins };
}

/** Sums of the coins spendable at `daa` and of those still maturing, in drib. */
export function splitByMaturity(coins, daa) {
  let spendable = 0n;
  let maturing = 0n;
  for (const list of coins.values()) {
    for (const { utxoEntry } of list) {
      const amount = exactInt(utxoEntry.amount);
      if (exactInt(daa) - exactInt(utxoEntry.blockDaaScore) > MATURITY) spendable += amount;
      else maturing += amount;
    }
  }
  return { spendable, maturing };
}
