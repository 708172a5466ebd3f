// The account scan against the devnet ledger: the gap rule on every chain, the main address, the
// lookups it costs, and what a scan must not do when balances cannot be read.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { ACCT, setAccount } from '../../page/src/state/account.js';
import {
  REFRESH_LOOKAHEAD, SCAN_BATCH, newReceiveAddress, onReceived, openPhraseAccount, progressText, refreshBalance, scanAccount,
  setSingleKey,
} from '../../page/src/state/scan.js';
import * as w from '../../page/wallet/wallet.js';
import { startLedger } from './ledger-process.mjs';

// A fresh phrase per case, so that each starts from its own funds.
const PHRASES = Array.from({ length: 8 }, () => w.makeMnemonic());
const [EMPTY, AT_100, AT_130, LEGACY_5, BOTH, LOCKED, LIVING, HANDED] = PHRASES;
const fund = (phrase, path, chain, index, amount) => ({ phrase, path, chain, index, coins: [{ amount }] });

let ledger;
before(async () => {
  ledger = await startLedger({
    funds: [
      fund(AT_100, 'standard', 0, 100, 7000),
      fund(AT_130, 'standard', 1, 130, 9000),
      fund(LEGACY_5, 'legacy', 0, 5, 500),
      fund(BOTH, 'standard', 1, 3, 40),
      fund(BOTH, 'legacy', 1, 0, 2),
    ],
  });
  w.setExplorerBase(ledger.url);
  w.setDelayScale(0.001);
});
after(() => ledger?.stop());
beforeEach(() => ledger.control('faults', { reset: true }));

async function balanceLookups() {
  const { byPath } = await ledger.control('stats');
  return Object.entries(byPath).filter(([path]) => path.endsWith('/balance')).reduce((n, [, count]) => n + count, 0);
}

/** Opens the phrase, scans it and reports what the scan found and what it cost. */
async function scan(phrase) {
  const before = await balanceLookups();
  const acct = openPhraseAccount(phrase);
  const texts = [];
  await scanAccount((text) => texts.push(text));
  const perChain = {};
  for (const e of acct.keys) {
    const chain = `${e.legacy ? 'legacy' : 'standard'}${e.chain}`;
    perChain[chain] = (perChain[chain] ?? 0) + 1;
  }
  return { acct, texts, perChain, lookups: (await balanceLookups()) - before };
}

const addrOf = (phrase, legacy, chain, index) => (legacy ? w.deriveRangeLegacy : w.deriveRange)(phrase, chain, index, 1)[0].addr;
const fiveBatches = { standard0: 120, standard1: 120, legacy0: 120, legacy1: 120 };
const sixBatches = 144; // funds in the first batch: the run of 120 ends inside the sixth
const scanned = new Map();
// The first test's scans, reused by the later ones (scanned again when that test was not run).
const scannedOnce = async (phrase) => scanned.get(phrase) ?? scan(phrase);

test('gap rule, main address and cost, case by case', async () => {
  const cases = [
    { name: 'no funds', phrase: EMPTY, chains: fiveBatches, funded: [], total: 0n, primary: [false, 0] },
    { name: 'standard receive #100 found; the chain runs 120 past it', phrase: AT_100, chains: { ...fiveBatches, standard0: 240 }, funded: [[false, 0, 100]], total: 7000n, primary: [false, 0] },
    { name: 'standard change #130 never reached', phrase: AT_130, chains: fiveBatches, funded: [], total: 0n, primary: [false, 0] },
    { name: 'legacy receive #5: the legacy index-0 address is the main one', phrase: LEGACY_5, chains: { ...fiveBatches, legacy0: sixBatches }, funded: [[true, 0, 5]], total: 500n, primary: [true, 0] },
    { name: 'funds on both schemes', phrase: BOTH, chains: { ...fiveBatches, standard1: sixBatches, legacy1: sixBatches }, funded: [[false, 1, 3], [true, 1, 0]], total: 42n, primary: [true, 0] },
  ];
  for (const c of cases) {
    const result = await scan(c.phrase);
    const { acct, texts, perChain, lookups } = result;
    scanned.set(c.phrase, result);
    assert.deepEqual(perChain, c.chains, c.name);
    assert.equal(lookups, acct.keys.length, `${c.name}: one lookup per address`);
    assert.equal(texts.length, acct.keys.length / SCAN_BATCH, `${c.name}: one progress text per batch`);
    assert.deepEqual(acct.funded.map((e) => [e.legacy, e.chain, e.index]), c.funded, c.name);
    assert.equal(acct.total, c.total, c.name);
    assert.equal(acct.primaryAddr, addrOf(c.phrase, c.primary[0], c.primary[1], 0), c.name);
    assert.equal(acct.keyByAddr.size, acct.keys.length);
    assert.deepEqual(acct.keyByAddr.get(acct.keys[7].addr), acct.keys[7].priv);
  }
  const empty = scanned.get(EMPTY);
  assert.equal(empty.lookups, 480);
  assert.deepEqual(empty.texts, Array.from({ length: 20 }, (_, k) => progressText(SCAN_BATCH * (k + 1), 480)));
  assert.equal(empty.texts[0], 'Checking 24 of 480 addresses…');
  // Funds at #100 push the standard receive chain's end to 240: the count to expect grows with it.
  const at100 = scanned.get(AT_100).texts;
  assert.equal(at100[4], 'Checking 120 of 480 addresses…');
  assert.equal(at100[5], 'Checking 144 of 600 addresses…');
  assert.equal(at100.at(-1), 'Checking 600 of 600 addresses…');
});

test('refreshes asked for while a scan runs share it', async () => {
  const { acct } = await scannedOnce(EMPTY);
  const before = await balanceLookups();
  setAccount(acct);
  const texts = [];
  const first = scanAccount();
  const joined = scanAccount((text) => texts.push(text));
  assert.equal(joined, first);
  await first;
  assert.equal((await balanceLookups()) - before, 480);
  assert.equal(texts.length, 19, 'the joiner gets the texts of the batches still to come');
  const next = scanAccount();
  assert.notEqual(next, first, 'a refresh after the scan ended scans again');
  setAccount(null);
  await assert.rejects(next, /closed/);
});

test('balances that cannot be read fail the scan and change nothing', async () => {
  const { acct } = await scannedOnce(LEGACY_5);
  setAccount(acct);
  const seen = { keys: acct.keys, total: acct.total, primaryAddr: acct.primaryAddr, funded: acct.funded };
  await ledger.control('faults', { share500: 1 });
  await assert.rejects(scanAccount(), { message: 'HTTP 500' });
  assert.equal(ACCT, acct);
  assert.deepEqual({ keys: acct.keys, total: acct.total, primaryAddr: acct.primaryAddr, funded: acct.funded }, seen);
  assert.equal(acct.primaryAddr, addrOf(LEGACY_5, true, 0, 0), 'the main address stays on the legacy scheme');
});

test('a scan stops when its wallet is closed, and touches neither that account nor the next', async () => {
  const acct = openPhraseAccount(LOCKED);
  const texts = [];
  const running = scanAccount((text) => texts.push(text));
  while (texts.length < 2) await new Promise((ok) => setTimeout(ok, 5));
  setAccount(null);
  await assert.rejects(running, /closed/);
  assert.deepEqual(acct.keys, []);
  assert.equal(ACCT, null);
  assert.ok(texts.length <= 3, 'no batch after the close');
});

test('a refresh asks only the watched addresses: used, handed out and the look-ahead; a coin further out waits for a rescan', async () => {
  const refresh = async () => {
    const before = await balanceLookups();
    assert.equal(await refreshBalance(), true);
    return (await balanceLookups()) - before;
  };
  const pay = (chain, index, amount) => ledger.control('fund', [fund(LIVING, 'standard', chain, index, amount)]);
  // Made here: nothing used, receive #0 and #1 handed out.
  const acct = openPhraseAccount(LIVING, { used: [], issued: 2 });
  assert.equal(await refresh(), 2 + REFRESH_LOOKAHEAD);
  assert.equal(acct.total, 0n);

  await pay(0, 1, 300); // a handed-out address
  await pay(0, 1 + REFRESH_LOOKAHEAD, 20); // the last one the look-ahead watches
  await pay(0, 40, 5000); // never shown: only discovery finds it
  await refresh();
  assert.equal(acct.total, 320n);
  assert.deepEqual([...acct.used].sort(), ['s0:1', `s0:${1 + REFRESH_LOOKAHEAD}`]);
  assert.equal(await refresh(), 3 + REFRESH_LOOKAHEAD, 'the window moved past the coin found in it: #0, #1, #5 and the look-ahead after #5');

  await pay(1, 0, 7); // change #0 was never shown either
  await scanAccount();
  assert.equal(acct.total, 5327n);
  assert.equal(acct.discovered, true);
  // Afterwards the refresh watches what the scan found, still a small share of a scan's cost.
  const lookups = await refresh();
  assert.equal(acct.total, 5327n);
  assert.ok(lookups <= 48, `${lookups} lookups`);
  setAccount(null);
});

test('"New address" hands out the next unused receive address of the scheme; the refresh watches it, the main address stays', async () => {
  const acct = openPhraseAccount(HANDED, { used: ['s0:1'], issued: 1 });
  const main = acct.primaryAddr;
  assert.equal(newReceiveAddress(), addrOf(HANDED, false, 0, 2), '#1 was used already');
  assert.equal(acct.issued, 3);
  // Far past the look-ahead of anything used: watched only because it was handed out.
  for (let i = 0; i < 12; i++) newReceiveAddress();
  assert.equal(acct.shownAddr, addrOf(HANDED, false, 0, 14));
  await ledger.control('fund', [fund(HANDED, 'standard', 0, 14, 900)]);
  assert.equal(await refreshBalance(), true);
  assert.equal(acct.total, 900n);
  assert.equal(acct.primaryAddr, main);
  setAccount(null);
});

test('the first refresh after an unlock announces no payment for coins the wallet already had; a later one announces what arrived', async () => {
  const phrase = w.makeMnemonic();
  const key = w.unhex('3c'.repeat(32));
  const keyFund = (amount) => ({ address: w.addrFromPriv(key), coins: [{ amount }] });
  await ledger.control('fund', [fund(phrase, 'standard', 0, 0, 600), keyFund(800)]);
  const wallets = [
    ['a phrase wallet whose addresses are known', () => openPhraseAccount(phrase, { used: ['s0:0'], issued: 1 }), fund(phrase, 'standard', 0, 0, 50)],
    ['a raw-key wallet', () => setSingleKey(key), keyFund(50)],
  ];
  for (const [name, open, payment] of wallets) {
    const heard = [];
    const off = onReceived((drib) => heard.push(drib));
    open();
    assert.equal(await refreshBalance(), true, name);
    assert.deepEqual(heard, [], `${name}: what it held before is no payment`);
    await ledger.control('fund', [payment]);
    await refreshBalance();
    off();
    setAccount(null);
    assert.deepEqual(heard, [50n], name);
  }
});
