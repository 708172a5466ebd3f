// The open account's coins as a send spends them, fetched from the explorer; the balance card and
// the send card both read them here.
import { getCoinsOf, getDag } from '../../../wallet/wallet.js';

/** The virtual DAA score and the coins of the funded addresses (or the first one). */
export async function fetchCoins(acct) {
  const { daa } = await getDag();
  const coins = await getCoinsOf((acct.funded.length ? acct.funded : acct.keys.slice(0, 1)).map((entry) => entry.addr));
  return { daa, coins };
}
