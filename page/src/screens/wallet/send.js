// The send card: Send and Send max. The transaction is built and signed on a worker, so a send
// of hundreds of inputs never freezes the page.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { plainTvo, short, tvoToDrib } from '../../lib/format.js';
import {
  FEE_DRIB, buildSendTxOffThread, decodeAddress, getCoinsOf, getDag, prepareSigningWorker, splitCoins, submitTx,
} from '../../../wallet/wallet.js';
import { refreshHistory } from './history.js';
import { refreshBalance } from '../../state/scan.js';

const AFTER_SEND_REFRESH_MS = 3500;
const REASON_CHARS = 120;

const isAddress = (text) => {
  try {
    decodeAddress(text);
    return true;
  } catch {
    return false;
  }
};

/** The current DAA score and the coins of the funded addresses (or the first one). */
async function coinsToSpend(acct) {
  const { daa } = await getDag();
  const coins = await getCoinsOf((acct.funded.length ? acct.funded : acct.keys.slice(0, 1)).map((entry) => entry.addr));
  return { daa, coins };
}

export async function sendTx() {
  const acct = ACCT;
  if (!acct) return;
  const to = $('w-to').value.trim();
  // An amount that rounds to 0 drib would only pay the fee.
  const drib = tvoToDrib($('w-amt').value);
  if (!to || !(drib > 0n)) return toast('Enter a recipient and amount.', 'err');
  if (!isAddress(to)) return toast('Invalid recipient address.', 'err');

  const button = $('w-send-btn');
  button.disabled = true;
  button.textContent = 'Sending…';
  prepareSigningWorker(); // starts while the coins are fetched
  try {
    const { daa, coins } = await coinsToSpend(acct);
    const { body } = await buildSendTxOffThread(acct.keyByAddr, acct.primaryAddr, to, drib, FEE_DRIB, coins, daa);
    const { status, data } = await submitTx(body);
    if (status >= 200 && status < 300 && data.transactionId) {
      toast(`Sent. Tx ${short(String(data.transactionId), 16)}`);
      $('w-to').value = '';
      $('w-amt').value = '';
      setTimeout(() => {
        refreshBalance();
        refreshHistory();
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
  try {
    const { daa, coins } = await coinsToSpend(acct);
    const { spendableDrib, maturingDrib } = splitCoins(coins, daa);
    if (spendableDrib > FEE_DRIB) $('w-amt').value = plainTvo(spendableDrib - FEE_DRIB);
    else if (maturingDrib > 0n) toast('Not enough spendable balance yet: your newest coins are still maturing. Try again shortly.', 'err');
    else toast('Not enough balance to send.', 'err');
  } catch (err) {
    toast(`Error: ${err?.message ?? err}`, 'err');
  }
}

export function bindSend() {
  $('w-send-btn').addEventListener('click', sendTx);
  $('w-max').addEventListener('click', sendMax);
}
