// Building, hashing and signing sends: native subnetwork, version 0, every input SigHashAll,
// every output pay-to-x-only-key. Amounts are BigInt throughout.
import { blake2b, schnorrSigner, signAll } from './crypto-bundle.mjs';
import { decodeAddress, hex, readRecipient, unhex } from './address.js';
import { U64_MAX, exactInt } from './exact-json.js';

export const FEE_DRIB = 20000n;
export const MAX_INPUTS = 800;
const MATURITY = 200n;
/** The builder's refusal when the mature coins fall short of amount and fee. */
export const INSUFFICIENT_MATURE = 'Insufficient mature balance.';
/** How fast the virtual DAA score grows: about one block a second. */
export const DAA_PER_SECOND = 1;
const DUST_CHANGE = 1000n;
const SIGHASH_ALL = 1;
const HASH_KEY = new TextEncoder().encode('TransactionSigningHash');
const ZERO32 = new Uint8Array(32);

const H = (data) => blake2b(data, { dkLen: 32, key: HASH_KEY });

/** Little-endian byte writer for the hashed forms. */
class Writer {
  constructor(size) {
    this.buf = new Uint8Array(size);
    this.view = new DataView(this.buf.buffer);
    this.at = 0;
  }
  u8(v) { this.view.setUint8(this.at, v); this.at += 1; return this; }
  u16(v) { this.view.setUint16(this.at, v, true); this.at += 2; return this; }
  u32(v) { this.view.setUint32(this.at, v, true); this.at += 4; return this; }
  u64(v) {
    const n = BigInt(v);
    // DataView would silently keep only the low 64 bits of a larger value.
    if (n < 0n || n > U64_MAX) throw new RangeError(`${n} does not fit in 64 bits`);
    this.view.setBigUint64(this.at, n, true);
    this.at += 8;
    return this;
  }
  bytes(b) { this.buf.set(b, this.at); this.at += b.length; return this; }
  script(b) { return this.u64(b.length).bytes(b); }
}

export const p2pk = (xonlyKey) => Uint8Array.from([0x20, ...xonlyKey, 0xac]);

/*
 * Transaction as hashed: { inputs: [{ txid, index, amount, scriptVersion, script }],
 * outputs: [{ amount, script }] } with bytes for txid/script and BigInt amounts. Version, lock
 * time, subnetwork, gas and payload are the constants of the only kind of send there is; every
 * input has sequence 0 and one signature operation; every output has script version 0.
 */

/** The parts of the signature hash that every input shares; compute once per transaction. */
export function sighashShared(tx) {
  const n = tx.inputs.length;
  const prevouts = new Writer(36 * n);
  for (const input of tx.inputs) prevouts.bytes(input.txid).u32(input.index);
  const sequences = new Writer(8 * n);
  for (let i = 0; i < n; i++) sequences.u64(0n);
  const sigOps = new Uint8Array(n).fill(1);
  const outs = new Writer(tx.outputs.reduce((sum, o) => sum + 18 + o.script.length, 0));
  for (const o of tx.outputs) outs.u64(o.amount).u16(0).script(o.script);
  return { prevouts: H(prevouts.buf), sequences: H(sequences.buf), sigOps: H(sigOps), outputs: H(outs.buf) };
}

/** Signature hash of input i; pass the shared parts when hashing several inputs of one transaction. */
export function sighash(tx, i, shared = sighashShared(tx)) {
  const input = tx.inputs[i];
  return H(new Writer(262 + input.script.length)
    .u16(0)
    .bytes(shared.prevouts).bytes(shared.sequences).bytes(shared.sigOps)
    .bytes(input.txid).u32(input.index)
    .u16(input.scriptVersion).script(input.script)
    .u64(input.amount).u64(0n).u8(1)
    .bytes(shared.outputs)
    .u64(0n).bytes(new Uint8Array(20)).u64(0n).bytes(ZERO32)
    .u8(SIGHASH_ALL).buf);
}

/** The 66-byte signature script of a 64-byte BIP340 signature. */
function signatureScript(signature) {
  const script = new Uint8Array(66);
  script[0] = 0x41;
  script.set(signature, 1);
  script[65] = SIGHASH_ALL;
  return script;
}

const auxRand = () => crypto.getRandomValues(new Uint8Array(32));

/**
 * BIP340 signature of a 32-byte signature hash with fresh auxiliary randomness, as the
 * 66-byte signature script. `signer` (schnorrSigner of the owner's key) verifies the
 * signature against its own public key and throws when it fails, so a bad one never leaves here.
 */
export function signInput(hash, signer) {
  return signatureScript(signer.sign(hash, auxRand()));
}

const entriesOf = (m) => (m instanceof Map ? [...m] : Object.entries(m));

/**
 * An account's coins (address → explorer coins, in order) split by what a send may spend now: a
 * coin is spendable once the DAA score is more than MATURITY past its block's score. Gives
 * { spendable, maturing } (lists of { owner, coin, amount, approx } in gathered order; approx: the amount as a double, for sorting), their sums
 * { spendableDrib, maturingDrib } and `maturingDaa`, how far the DAA score has still to go until the
 * last maturing coin is spendable (0 when none matures). The coin selection spends from `spendable`
 * alone, so a balance shown from it is what a send can use.
 */
export function splitCoins(coinsByAddr, daaScore) {
  const score = exactInt(daaScore);
  // A coin is spendable once its block's score is at most this: one comparison per coin, since a
  // wallet may hold 100,000 of them.
  const lastMature = score - MATURITY - 1n;
  const split = { spendable: [], maturing: [], spendableDrib: 0n, maturingDrib: 0n, maturingDaa: 0n };
  for (const [owner, coins] of entriesOf(coinsByAddr)) {
    for (const coin of coins) {
      const amount = exactInt(coin.utxoEntry.amount);
      const blockScore = exactInt(coin.utxoEntry.blockDaaScore);
      if (blockScore <= lastMature) {
        split.spendable.push({ owner, coin, amount, approx: Number(amount) });
        split.spendableDrib += amount;
      } else {
        split.maturing.push({ owner, coin, amount, approx: Number(amount) });
        split.maturingDrib += amount;
        if (blockScore - lastMature > split.maturingDaa) split.maturingDaa = blockScore - lastMature;
      }
    }
  }
  return split;
}

/** The first index from `from` on of coins sorted largest first whose amount is at most `amount` (length when none). */
function firstAtMost(sorted, from, amount) {
  let lo = from;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid].amount <= amount) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * From coins sorted largest first: while the sum is short of `target`, the smallest coin that covers
 * what is missing ends the choice; while none does, the largest is taken. At most MAX_INPUTS coins.
 * So the fewest coins there can be, and the last of them no larger than it needs to be. The coin
 * that ends the choice is found by halving, so the choice costs the same for 100,000 coins as for 100.
 */
function fewestCoins(sorted, target) {
  const picked = [];
  let sum = 0n;
  for (let i = 0; i < sorted.length && picked.length < MAX_INPUTS && sum < target; i++) {
    const missing = target - sum;
    let j = i;
    if (sorted[i].amount >= missing) {
      // The last coin still covering `missing`, then the first of its amount: gathered order.
      const last = firstAtMost(sorted, i, missing - 1n) - 1;
      j = firstAtMost(sorted, i, sorted[last].amount);
    }
    picked.push(sorted[j]);
    sum += sorted[j].amount;
  }
  return { picked, sum };
}

// Largest first, equal amounts in gathered order (the sort is stable). Amounts compare as doubles
// first, which order them exactly wherever the doubles differ; equal doubles compare exactly.
const largestFirst = (a, b) => b.approx - a.approx || (a.amount > b.amount ? -1 : a.amount < b.amount ? 1 : 0);

/**
 * The coins a send of `target` drib (amount + fee) spends, from the spendable ones. Whatever a send
 * spends beyond its target comes back as change that must mature first, so of two choices the one
 * with less change wins (on a tie, the one from all coins: fewer inputs): the fewest coins from
 * all of them, which is the smallest single coin that covers the target when there is one, or the
 * fewest from the coins below the target, so a small send does not tie up a large coin that smaller
 * ones cover. Where only the largest coins can make the send, they are taken largest first, up to
 * MAX_INPUTS. Gives { picked, sum }; fails when they fall short.
 */
function selectCoins(coinsByAddr, target, daaScore) {
  const candidates = splitCoins(coinsByAddr, daaScore).spendable;
  candidates.sort(largestFirst);
  const fromAll = fewestCoins(candidates, target);
  const fromSmaller = fewestCoins(candidates.slice(firstAtMost(candidates, 0, target - 1n)), target);
  const { picked, sum } = fromSmaller.sum >= target && fromSmaller.sum < fromAll.sum ? fromSmaller : fromAll;
  if (sum < target) {
    throw new Error(picked.length >= MAX_INPUTS
      ? 'This wallet holds many tiny coins, so this amount cannot fit in one transaction. Press "Consolidate coins" first, or send a smaller amount.'
      : INSUFFICIENT_MATURE);
  }
  return { picked, sum };
}

const keyOf = (keys, addr) => {
  const key = keys.get(addr);
  if (!key) throw new Error('No key for ' + addr);
  return key;
};

/** The 32-byte key a standard address pays to. */
function payeeKey(address, error) {
  const { version, payload } = decodeAddress(address);
  if (version !== 0 || payload.length !== 32) throw new Error(error);
  return payload;
}

/**
 * Everything a send's signer needs and nothing more: the coins it spends, the keys of their
 * owners alone, the recipient's and the change's scripts. Every check of a send happens here,
 * so a send that cannot be made fails before any key is handed on.
 * Gives { to, keys, picked, outputs, change, fee, feePaid } (to: the address paid, as read from
 * `recipient`; feePaid: fee plus any change left to the network); same arguments as buildSendTxHD.
 */
export function sendRequest(keyByAddr, changeAddr, recipient, amount, fee, coinsByAddr, daaScore) {
  const read = readRecipient(recipient);
  if (read.error) throw new Error(read.error);
  const to = decodeAddress(read.addr).payload;
  if (BigInt(amount) + BigInt(fee) > U64_MAX) throw new Error('Amount too large: it is more than any wallet can hold.');
  amount = exactInt(amount);
  fee = exactInt(fee);
  const allKeys = new Map(entriesOf(keyByAddr));
  keyOf(allKeys, changeAddr); // the change comes back to this wallet
  const { picked, sum } = selectCoins(coinsByAddr, amount + fee, daaScore);
  const change = sum - amount - fee;
  const outputs = [{ amount, script: p2pk(to) }];
  if (change > DUST_CHANGE) outputs.push({ amount: change, script: p2pk(payeeKey(changeAddr, 'Bad change address ' + changeAddr)) });
  const keys = new Map(picked.map(({ owner }) => [owner, keyOf(allKeys, owner)]));
  // Change too small for an output of its own goes to the network too: the fee actually paid.
  const feePaid = change > DUST_CHANGE ? fee : fee + change;
  return { to: read.addr, keys, picked, outputs, change, fee, feePaid };
}

/** Each input's signature hash, in the order of `picked`. */
function hashInputs(picked, outputs) {
  const inputs = picked.map(({ coin, amount }) => {
    const spk = coin.utxoEntry.scriptPublicKey;
    const txid = unhex(coin.outpoint.transactionId);
    if (txid.length !== 32) throw new Error('Bad coin id ' + coin.outpoint.transactionId);
    return { txid, index: Number(coin.outpoint.index), amount, scriptVersion: Number(spk.version ?? 0), script: unhex(spk.scriptPublicKey) };
  });
  const tx = { inputs, outputs };
  const shared = sighashShared(tx);
  return inputs.map((_, i) => sighash(tx, i, shared));
}

/**
 * Signature scripts for each picked coin under its owner's key, all checked in one batch. The
 * coins come from few addresses, so each key's setup is done once, not once per input.
 */
function signInputs(keys, picked, hashes) {
  const signers = new Map();
  const signerOf = (owner) => {
    if (!signers.has(owner)) signers.set(owner, schnorrSigner(keyOf(keys, owner)));
    return signers.get(owner);
  };
  const jobs = hashes.map((message, i) => ({ signer: signerOf(picked[i].owner), message, auxRand: auxRand() }));
  return signAll(jobs).map(signatureScript);
}

/** The submit body of a send request and its signature scripts. */
function sendBody({ picked, outputs }, scripts) {
  return {
    transaction: {
      version: 0,
      inputs: picked.map(({ coin: { outpoint } }, i) => ({
        previousOutpoint: { transactionId: outpoint.transactionId, index: outpoint.index },
        signatureScript: hex(scripts[i]),
        sequence: 0,
        sigOpCount: 1,
      })),
      outputs: outputs.map((o) => ({ amount: o.amount, scriptPublicKey: { version: 0, scriptPublicKey: hex(o.script) } })),
      lockTime: 0,
      subnetworkId: '0'.repeat(40),
    },
    allowOrphan: false,
  };
}

/** Signs a send request (sendRequest): gives { body, change, fee }; body goes to submitTx. */
export function signSendRequest(request) {
  const scripts = signInputs(request.keys, request.picked, hashInputs(request.picked, request.outputs));
  return { body: sendBody(request, scripts), change: request.change, fee: request.fee };
}

/**
 * Builds and signs a send of `amount` drib to `recipient`, paying `fee`, from the mature coins of
 * `coinsByAddr` (address → explorer coins, in order), with change to `changeAddr`.
 * Gives { body, change, fee }; body goes to submitTx.
 */
export function buildSendTxHD(keyByAddr, changeAddr, recipient, amount, fee, coinsByAddr, daaScore) {
  return signSendRequest(sendRequest(keyByAddr, changeAddr, recipient, amount, fee, coinsByAddr, daaScore));
}
