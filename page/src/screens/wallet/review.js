// The texts of a send: its review (everything the send pays, to whom, from how many coins) and why
// one cannot be made now.
import { dribToTvo, fmtWait } from '../../lib/format.js';
import { DAA_PER_SECOND, INSUFFICIENT_MATURE } from '../../../wallet/wallet.js';

/** What is still maturing and roughly when all of it can be spent, from the DAA scores. */
export const maturingText = (split) =>
  `${dribToTvo(split.maturingDrib)} TVO, spendable in ${fmtWait(Number(split.maturingDaa) / DAA_PER_SECOND)}`;

/**
 * Why a send of `amount` and `fee` fails for want of mature coins (`split` of splitCoins): waiting
 * helps only when the coins still maturing would cover it, so only then are they named.
 */
export function shortfallText(split, amount, fee) {
  const held = split.spendableDrib + split.maturingDrib;
  if (amount + fee > held) {
    return `The amount with its ${dribToTvo(fee)} TVO fee is more than this wallet holds: its balance is ${dribToTvo(held)} TVO.`;
  }
  return `${INSUFFICIENT_MATURE} Still maturing: ${maturingText(split)}.`;
}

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
