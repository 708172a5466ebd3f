// "Consolidate coins": a wallet holding more mature coins than one transaction can spend merges them
// into few, MAX_INPUTS coins per transaction, each paid to a fresh address of the wallet. One review
// first; then one transaction at a time, each checked and signed as a send is, with a Stop between
// them, so none is ever half made. A record in local storage says what was sent, so a restart after
// a lock or a crash shows it; what is left is always read anew from the coins.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { dribToTvo } from '../../lib/format.js';
import { ask } from '../../lib/modal.js';
import { CONSOLIDATION_KEY } from '../../lib/storage-keys.js';
import { newReceiveAddress, refreshBalance } from '../../state/scan.js';
import {
  FEE_DRIB, MAX_INPUTS, consolidationPlan, getDag, prepareSigningWorker, runCoins, sendRequest, signOffThread, splitCoins, submitTx,
} from '../../../wallet/wallet.js';
import { fetchCoins, spent } from './coins.js';
import { onClick } from './controls.js';

let running = null; // the account whose coins are being merged
let stopAsked = false;

function readRecord() {
  try {
    const record = JSON.parse(localStorage.getItem(CONSOLIDATION_KEY));
    return record && Array.isArray(record.sent) ? record : null;
  } catch {
    return null;
  }
}
const writeRecord = (record) => localStorage.setItem(CONSOLIDATION_KEY, JSON.stringify(record));

/** What the record of this wallet's last consolidation says, with what is left now (`left`: spendable coins). */
function recordText(record, left) {
  const sent = `${record.sent.length} of ${record.planned} transactions sent, fees ${dribToTvo(BigInt(record.feeDrib))} TVO`;
  if (record.state === 'done') return `Consolidation done: ${sent}.`;
  // A record still running that no consolidation here is running was cut off: the app closed.
  const why = record.state === 'running' ? 'the app closed' : record.reason;
  return `Consolidation stopped (${why}): ${sent}; ${left} coins left to merge.`;
}

/**
 * The balance card's coins were read: the action is offered while one transaction cannot spend every
 * mature coin, and the last consolidation of this wallet is told.
 */
export function offerConsolidation(acct, split) {
  if (running === acct) return;
  const record = readRecord();
  const mine = record?.wallet === acct.primaryAddr ? record : null;
  const needed = split.spendable.length > MAX_INPUTS;
  $('w-consolidate-row').hidden = !needed && !mine;
  $('w-consolidate-btn').hidden = !needed;
  $('w-consolidate-status').textContent = mine ? recordText(mine, split.spendable.length) : '';
}

const reviewText = (plan, split) => [
  `Transactions: ${plan.runs.length} (at most ${MAX_INPUTS} coins each, each to a new address of this wallet)`,
  `Coins merged: ${plan.coins} of ${split.spendable.length + split.maturing.length}`,
  `Total fee: ${dribToTvo(plan.feeDrib)} TVO`,
  `Coins there will be: ${plan.remain + split.maturing.length}`,
  'You can stop between transactions; each one is sent whole or not at all.',
].join('\n');

/** One run of coins as one transaction to a fresh address, checked and signed as a send is; gives its id and fee. */
async function mergeRun(acct, run) {
  const to = newReceiveAddress() ?? acct.primaryAddr;
  const { coins, sum } = runCoins(run);
  const { daa } = await getDag();
  const request = sendRequest(acct.keyByAddr, acct.primaryAddr, to, sum - FEE_DRIB, FEE_DRIB, coins, daa);
  // The merge spends every coin of its run and pays nothing back as change.
  if (request.picked.length !== run.length || request.outputs.length !== 1) throw new Error('the transaction did not spend its coins whole');
  prepareSigningWorker();
  const { body } = await signOffThread(request);
  const { status, data } = await submitTx(body);
  if (status < 200 || status >= 300 || !data.transactionId) throw new Error(`rejected: ${String(data.detail ?? JSON.stringify(data)).slice(0, 120)}`);
  spent(acct, request, String(data.transactionId), to, daa);
  return { txid: String(data.transactionId), fee: request.feePaid };
}

async function runPlan(acct, plan) {
  running = acct;
  stopAsked = false;
  const record = { wallet: acct.primaryAddr, planned: plan.runs.length, sent: [], feeDrib: '0', state: 'running' };
  writeRecord(record);
  const status = $('w-consolidate-status');
  $('w-consolidate-stop').hidden = false;
  $('w-consolidate-btn').disabled = true;
  try {
    for (const run of plan.runs) {
      if (stopAsked || ACCT !== acct) {
        Object.assign(record, { state: 'stopped', reason: ACCT !== acct ? 'the wallet was locked' : 'Stop was pressed' });
        break;
      }
      status.textContent = `Consolidating: ${record.sent.length} of ${record.planned} transactions sent…`;
      const { txid, fee } = await mergeRun(acct, run);
      record.sent.push(txid);
      record.feeDrib = String(BigInt(record.feeDrib) + fee);
      writeRecord(record);
    }
    if (record.state === 'running') record.state = 'done';
  } catch (err) {
    Object.assign(record, { state: 'stopped', reason: err?.message ?? String(err) });
  } finally {
    writeRecord(record);
    running = null;
    $('w-consolidate-stop').hidden = true;
    $('w-consolidate-btn').disabled = false;
    if (ACCT === acct) {
      status.textContent = recordText(record, '…');
      toast(record.state === 'done' ? 'Coins consolidated.' : `Consolidation stopped: ${record.reason}.`, record.state === 'done' ? 'ok' : 'err');
      refreshBalance();
    }
  }
}

async function consolidate() {
  const acct = ACCT;
  if (!acct || running) return;
  const button = $('w-consolidate-btn');
  button.disabled = true;
  try {
    const { daa, coins } = await fetchCoins(acct);
    const split = splitCoins(coins, daa);
    const plan = consolidationPlan(split.spendable, FEE_DRIB);
    if (!plan.runs.length) return toast('There is nothing to consolidate: your coins fit in one transaction.', 'err');
    button.disabled = false;
    const confirmed = await ask({ title: 'Consolidate coins', text: reviewText(plan, split), ok: 'Consolidate', cancel: 'Cancel', deliberate: true });
    if (confirmed && ACCT === acct) await runPlan(acct, plan);
  } catch (err) {
    toast(`Error: ${err?.message ?? err}`, 'err');
  } finally {
    if (!running) button.disabled = false;
  }
}

export function bindConsolidate() {
  onClick('w-consolidate-btn', consolidate);
  onClick('w-consolidate-stop', () => {
    stopAsked = true;
    $('w-consolidate-status').textContent = 'Stopping after this transaction…';
  });
}
