// Every address the app pays to (the solo miner's, the pool wallet, Earn's payout) passes the same exact
// rule as a send's recipient: "talvo:" and its data with a matching checksum, nothing around it. A typo
// there would pay every block to an address nobody holds.
import { readRecipient } from '../../wallet/wallet.js';

/** { addr } for an exact TALVO address, else { error }: a sentence that speaks of the payout address. */
export function readPayoutAddress(text) {
  const read = readRecipient(text ?? '');
  if (read.addr) return read;
  const error = read.error
    .replace('Enter a recipient address.', 'Enter your TALVO payout address.')
    .replace(/^Recipient must/, 'The payout address must')
    .replace(/\b([Tt]he) recipient/g, '$1 payout address');
  return { error };
}
