// The send card: Send and Send max. The transaction is built and signed on a worker, so a send
// of hundreds of inputs never freezes the page.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { plainTvo, short, tvoToDrib } from '../../lib/format.js';
import { FEE_DRIB, buildSendTxOffThread, decodeAddress, getDag, getUtxos, submitTx } from '../../../wallet/wallet.js';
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

/** Coins of the funded addresses (or the first one), fetched one address after the other. */
async function coinsToSpend(acct) {
  const coins = new Map();
  for (const entry of acct.funded.length ? acct.funded : acct.keys.slice(0, 1)) coins.set(entry.addr, await getUtxos(entry.addr));
  return coins;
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
  try {
    const { daa } = await getDag();
    const coins = await coinsToSpend(acct);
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

/** Fills in everything but the fee, as exact plain decimal text. */
export function sendMax() {
  if (!ACCT || ACCT.total <= FEE_DRIB) return toast('Not enough balance to send.', 'err');
  $('w-amt').value = plainTvo(ACCT.total - FEE_DRIB);
}

export function bindSend() {
  $('w-send-btn').addEventListener('click', sendTx);
  $('w-max').addEventListener('click', sendMax);
}
