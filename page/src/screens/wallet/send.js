// The send card: Send (with a review of what will be paid before anything is signed) and Send max.
// The transaction is signed on a worker, so a send of hundreds of inputs never freezes the page.
import { ACCT, onAccountChange } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { MAX_AMOUNT_CHARS, plainTvo, readAmount, short } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import {
  FEE_DRIB, INSUFFICIENT_MATURE, MAX_RECIPIENT_CHARS, getDag, prepareSigningWorker, readRecipient, sendRequest,
  signOffThread, splitCoins, submitTx,
} from '../../../wallet/wallet.js';
import { fetchCoins, spent } from './coins.js';
import { maturingText, reviewText, shortfallText } from './review.js';
import { firstHistoryPage } from './history.js';
import { refreshBalance } from '../../state/scan.js';

const AFTER_SEND_REFRESH_MS = 3500;
const REASON_CHARS = 120;

/** sendRequest for the open account; a send short of mature coins says whether waiting would help. */
function planSend(acct, to, drib, coins, daa) {
  try {
    return sendRequest(acct.keyByAddr, acct.primaryAddr, to, drib, FEE_DRIB, coins, daa);
  } catch (err) {
    if (err.message !== INSUFFICIENT_MATURE) throw err;
    throw new Error(shortfallText(splitCoins(coins, daa), drib, FEE_DRIB));
  }
}

export async function sendTx() {
  const acct = ACCT;
  if (!acct) return;
  const toText = $('w-to').value;
  const amountText = $('w-amt').value;
  if (!toText.trim() || !amountText.trim()) return toast('Enter a recipient and amount.', 'err');
  const amount = readAmount(amountText);
  if (amount.error) return toast(amount.error, 'err');
  // Refused before any coin is fetched; the address paid (and reviewed) is the one the request reads.
  const recipient = readRecipient(toText);
  if (recipient.error) return toast(recipient.error, 'err');

  // Disabled before anything is awaited, while the coins are read and from OK to the explorer's
  // answer: one send at a time.
  const button = $('w-send-btn');
  button.disabled = true;
  prepareSigningWorker(); // starts while the coins are fetched and the review is read; it holds no key yet
  try {
    const { daa, coins } = await fetchCoins(acct);
    // Every check of the send runs here, so a send that cannot be made fails before the review,
    // and the request reviewed is the one signed.
    const request = planSend(acct, toText, amount.drib, coins, daa);
    // The review is modal, so nothing behind it can be pressed: the button is live again to take the
    // focus back when it closes (a disabled one cannot, and the keyboard would be left nowhere).
    button.disabled = false;
    button.focus();
    const confirmed = await ask({ title: 'Review your send', text: reviewText(request), ok: 'Send', cancel: 'Cancel', deliberate: true, holdsAccount: true });
    if (!confirmed || ACCT !== acct) return;
    button.disabled = true;
    button.textContent = 'Sending…';
    const { body } = await signOffThread(request);
    const { status, data } = await submitTx(body);
    if (status >= 200 && status < 300 && data.transactionId) {
      toast(`Sent. Tx ${short(String(data.transactionId), 16)}`);
      getDag().then(({ daa: after }) => spent(acct, request, String(data.transactionId), acct.primaryAddr, after), () => {});
      $('w-to').value = '';
      $('w-amt').value = '';
      setTimeout(() => {
        refreshBalance();
        firstHistoryPage();
      }, AFTER_SEND_REFRESH_MS);
    } else {
      const reason = data.detail != null ? String(data.detail) : JSON.stringify(data);
      toast(`Rejected: ${reason.slice(0, REASON_CHARS)}`, 'err');
    }
  } catch (err) {
    toast(`Error: ${err?.message ?? err}`, 'err');
  } finally {
    button.disabled = false;
    button.textContent = 'Send';
  }
}

/** Fills in everything spendable now but the fee, as exact plain decimal text. */
export async function sendMax() {
  const acct = ACCT;
  if (!acct || acct.total <= FEE_DRIB) return toast('Not enough balance to send.', 'err');
  let split;
  try {
    const { daa, coins } = await fetchCoins(acct);
    split = splitCoins(coins, daa);
  } catch (err) {
    return toast(`Error: ${err?.message ?? err}`, 'err');
  }
  if (ACCT !== acct) return;
  if (split.spendableDrib > FEE_DRIB) {
    $('w-amt').value = plainTvo(split.spendableDrib - FEE_DRIB);
  } else if (split.maturingDrib > 0n) {
    toast(`Not enough balance to send yet: ${maturingText(split)}.`, 'err');
  } else {
    toast('Not enough balance to send.', 'err');
  }
}

export function bindSend() {
  // The fields take no more than their readers would: a huge paste is cut at once, not scanned.
  $('w-to').maxLength = MAX_RECIPIENT_CHARS;
  $('w-amt').maxLength = MAX_AMOUNT_CHARS;
  // A lock leaves no recipient or amount for the next one to unlock.
  onAccountChange((acct) => {
    if (!acct) $('w-to').value = $('w-amt').value = '';
  });
  $('w-send-btn').addEventListener('click', sendTx);
  $('w-max').addEventListener('click', sendMax);
}
