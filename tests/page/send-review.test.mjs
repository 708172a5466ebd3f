// The send review names the fee actually paid: change too small for an output of its own is added to it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { reviewText, shortfallText } from '../../page/src/screens/wallet/review.js';
import * as w from '../../page/wallet/wallet.js';

const KEY = w.unhex('11'.repeat(32));
const OWN = w.addrFromPriv(KEY);
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(3), 0);
const DAA = 10000n;
const coin = (amount) => ({
  outpoint: { transactionId: '00'.repeat(31) + '01', index: 0 },
  utxoEntry: { amount, blockDaaScore: 1n, scriptPublicKey: { version: 0, scriptPublicKey: w.hex(w.p2pk(w.xonly(KEY))) } },
});
const review = (amount, coinAmount) =>
  reviewText(w.sendRequest(new Map([[OWN, KEY]]), OWN, TO, amount, w.FEE_DRIB, new Map([[OWN, [coin(coinAmount)]]]), DAA)).split('\n').slice(1);

test('the review shows the fee actually paid, the leftover change added to it, and a fee larger than the amount', () => {
  const cases = [
    // amount, the one coin spent, the review's lines after the recipient
    [100000000n, 100000000n + 20000n + 1001n, ['Amount: 1 TVO', 'Fee: 0.0002 TVO', 'Total: 1.0002 TVO', 'Coins spent: 1']],
    [100000000n, 100000000n + 20000n + 1000n, [
      'Amount: 1 TVO',
      'Fee: 0.00021 TVO (network fee 0.0002 TVO and leftover change of 0.00001 TVO, too small to send back)',
      'Total: 1.00021 TVO', 'Coins spent: 1']],
    [100000000n, 100000000n + 20000n, ['Amount: 1 TVO', 'Fee: 0.0002 TVO', 'Total: 1.0002 TVO', 'Coins spent: 1']],
    [1n, 1n + 20000n + 500n, [
      'Amount: 0.00000001 TVO',
      'Fee: 0.000205 TVO (network fee 0.0002 TVO and leftover change of 0.000005 TVO, too small to send back)',
      'Total: 0.00020501 TVO', 'Coins spent: 1', 'The fee is larger than the amount sent.']],
    [20000n, 40000n, ['Amount: 0.0002 TVO', 'Fee: 0.0002 TVO', 'Total: 0.0004 TVO', 'Coins spent: 1']],
  ];
  for (const [amount, coinAmount, lines] of cases) assert.deepEqual(review(amount, coinAmount), lines, `${amount} from ${coinAmount}`);
});

test('the review names the address the request pays, as the request read it from what was typed', () => {
  const typed = `  ${TO.toUpperCase()} `;
  const request = w.sendRequest(new Map([[OWN, KEY]]), OWN, typed, 1n, w.FEE_DRIB, new Map([[OWN, [coin(10n ** 8n)]]]), DAA);
  assert.equal(request.to, TO);
  assert.deepEqual(request.outputs[0].script, w.p2pk(w.decodeAddress(TO).payload));
  assert.equal(reviewText(request).split('\n')[0], `To: ${TO}`);
});

test('a send short of mature coins names what is maturing only when waiting would cover it', () => {
  const TVO = 10n ** 8n;
  const split = (spendable, maturing) => ({ spendableDrib: spendable, maturingDrib: maturing, maturingDaa: 240n });
  const cases = [
    // spendable, maturing, amount, text
    [0n, 1049980000n, 20n * TVO, 'The amount with its 0.0002 TVO fee is more than this wallet holds: its balance is 10.4998 TVO.'],
    [TVO, 0n, 2n * TVO, 'The amount with its 0.0002 TVO fee is more than this wallet holds: its balance is 1 TVO.'],
    [0n, TVO, TVO, 'The amount with its 0.0002 TVO fee is more than this wallet holds: its balance is 1 TVO.'],
    [TVO, 1049980000n, 5n * TVO, 'Insufficient mature balance. Still maturing: 10.4998 TVO, spendable in about 4 minutes.'],
  ];
  for (const [spendable, maturing, amount, text] of cases) {
    assert.equal(shortfallText(split(spendable, maturing), amount, w.FEE_DRIB), text, `${amount} from ${spendable} + ${maturing}`);
  }
});
