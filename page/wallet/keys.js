// Recovery phrases and key derivation on the standard path m/44'/111111'/0'/chain/index and
// on the older wallets' path m/44'/972/0'/chain'/index'.
import {
  HDKey, generateMnemonic, legacyAccount, legacyAddressNode, mnemonicToSeedSync, validateMnemonic, wordlist,
} from './crypto-bundle.mjs';
import { addrFromPriv, encodeAddress } from './address.js';

export const normMnemonic = (text) => text.trim().toLowerCase().split(/\s+/).join(' ');

export const makeMnemonic = () => generateMnemonic(wordlist, 256);

export function checkMnemonic(text) {
  try {
    return validateMnemonic(normMnemonic(text), wordlist);
  } catch {
    return false;
  }
}

export const looksLikePhrase = (text) => normMnemonic(text).split(' ').length >= 12;

// A scan derives 20 batches from one phrase; the seed (2048 HMAC-SHA-512 rounds) and the
// account and chain nodes are kept for the last phrase only, and only in memory.
let cached = null;

function phraseNodes(text) {
  const phrase = normMnemonic(text);
  if (cached?.phrase !== phrase) {
    const seed = mnemonicToSeedSync(phrase);
    cached = { phrase, seed, chains: new Map(), legacy: null };
  }
  return cached;
}

/** Drops the cached seed and nodes, e.g. when the wallet is locked or replaced. */
export function clearKeyCache() {
  cached = null;
}

function standardChain(nodes, chain) {
  let node = nodes.chains.get(chain);
  if (!node) {
    node = HDKey.fromMasterSeed(nodes.seed).derive("m/44'/111111'/0'").deriveChild(chain);
    nodes.chains.set(chain, node);
  }
  return node;
}

export function deriveRange(text, chain, first, count) {
  const chainNode = standardChain(phraseNodes(text), chain);
  return Array.from({ length: count }, (_, k) => {
    const child = chainNode.deriveChild(first + k);
    // The compressed key without its parity byte is the x-only key, so no second multiplication.
    const addr = encodeAddress('talvo', child.publicKey.subarray(1), 0);
    return { chain, index: first + k, priv: child.privateKey, addr, legacy: false };
  });
}

export function deriveRangeLegacy(text, chain, first, count) {
  const nodes = phraseNodes(text);
  nodes.legacy ??= legacyAccount(nodes.seed);
  return Array.from({ length: count }, (_, k) => {
    const priv = legacyAddressNode(nodes.legacy, chain, first + k).key;
    return { chain, index: first + k, priv, addr: addrFromPriv(priv), legacy: true };
  });
}

export const privFromMnemonic = (text) => deriveRange(text, 0, 0, 1)[0].priv;
