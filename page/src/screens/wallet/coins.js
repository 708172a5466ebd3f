// The open account's coins as a send spends them, read from the explorer when a send or the balance
// card needs them and kept per address with the sum they make. An address is read again only once a
// refresh finds its balance moved, so a wallet of 100,000 coins that received nothing downloads no
// coin at all, and its own sends update the kept coins instead of reading them again.
import { onAccountChange } from '../../state/account.js';
import { getDag, getUtxos, hex, mapInFlight } from '../../../wallet/wallet.js';

/** Addresses whose coins are read at once: a wallet spread over 2,000 addresses must not read them one by one. */
const COIN_READS_AT_ONCE = 8;

let keptFor = null;
let kept = new Map(); // address → { sum, coins }
let reading = new Map(); // address → its coins' read in flight, which the balance card and a send share

// A closed wallet's coins go with it; another wallet starts with none.
onAccountChange((acct) => {
  if (acct !== keptFor) {
    keptFor = acct;
    kept = new Map();
    reading = new Map();
  }
});

function readCoins(address) {
  if (!reading.has(address)) {
    const mine = reading;
    const read = getUtxos(address).finally(() => mine.get(address) === read && mine.delete(address));
    reading.set(address, read);
  }
  return reading.get(address);
}

const sumOf = (coins) => coins.reduce((sum, coin) => sum + coin.utxoEntry.amount, 0n);
// A raw-key account's one entry keeps no balance of its own: its total is that address's.
const balanceOf = (acct, entry) => (acct.type === 'hd' ? entry.balance : acct.total);

/** The virtual DAA score and the coins of the funded addresses (or the first one), as a map in the account's order. */
export async function fetchCoins(acct) {
  const entries = acct.funded.length ? acct.funded : acct.keys.slice(0, 1);
  const mine = keptFor === acct; // a wallet closed meanwhile reads its coins afresh and keeps none
  const store = mine ? kept : new Map();
  const dag = getDag();
  const stale = entries.filter((entry) => store.get(entry.addr)?.sum !== balanceOf(acct, entry));
  const read = await mapInFlight(stale, COIN_READS_AT_ONCE, (entry) => (mine ? readCoins(entry.addr) : getUtxos(entry.addr)));
  const { daa } = await dag;
  stale.forEach((entry, i) => store.set(entry.addr, { sum: sumOf(read[i]), coins: read[i] }));
  return { daa, coins: new Map(entries.map((entry) => [entry.addr, store.get(entry.addr).coins])) };
}

/**
 * After the explorer took a send (sendRequest `request`, transaction `txid`): its coins are gone and
 * its change (output 1, to `changeAddr`) is kept at the DAA score `daa` read after the answer, so the
 * next refresh finds the balances it expects and reads no coin again.
 */
export function spent(acct, request, txid, changeAddr, daa) {
  if (keptFor !== acct) return;
  const gone = new Set(request.picked.map(({ coin }) => `${coin.outpoint.transactionId}:${coin.outpoint.index}`));
  for (const owner of new Set(request.picked.map(({ owner }) => owner))) {
    const coins = kept.get(owner)?.coins.filter((coin) => !gone.has(`${coin.outpoint.transactionId}:${coin.outpoint.index}`));
    if (coins) kept.set(owner, { sum: sumOf(coins), coins });
  }
  const change = request.outputs[1];
  const home = kept.get(changeAddr);
  if (!change || !home) return;
  const coin = { outpoint: { transactionId: txid, index: 1 }, utxoEntry: { amount: change.amount, blockDaaScore: daa, scriptPublicKey: { version: 0, scriptPublicKey: hex(change.script) } } };
  kept.set(changeAddr, { sum: home.sum + change.amount, coins: [...home.coins, coin] });
}
