// The text of a send's review: everything the send pays, to whom, from how many coins.
import { dribToTvo } from '../../lib/format.js';

/** The review of a send request (sendRequest): the address it pays and the fee actually paid. */
export function reviewText({ to, outputs, fee, feePaid, picked }) {
  const amount = outputs[0].amount;
  const leftover = feePaid - fee;
  const lines = [
    `To: ${to}`,
    `Amount: ${dribToTvo(amount)} TVO`,
    leftover > 0n
      ? `Fee: ${dribToTvo(feePaid)} TVO (network fee ${dribToTvo(fee)} TVO and leftover change of ${dribToTvo(leftover)} TVO, too small to send back)`
      : `Fee: ${dribToTvo(feePaid)} TVO`,
    `Total: ${dribToTvo(amount + feePaid)} TVO`,
    `Coins spent: ${picked.length}`,
  ];
  if (feePaid > amount) lines.push('The fee is larger than the amount sent.');
  return lines.join('\n');
}
