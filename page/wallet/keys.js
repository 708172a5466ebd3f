// Recovery phrases and key derivation on the standard path m/44'/111111'/0'/chain/index and
// on the older wallets' path m/44'/972/0'/chain'/index'.
import {
  HARDENED, HDKey, generateMnemonic, legacyAccount, legacyChild, mnemonicToSeedSync, validateMnemonic, wordlist,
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

/** The first word of a phrase that is not in the word list, as { position (from 1), word }, or null. */
export function unknownWord(text) {
  const words = normMnemonic(text).split(' ');
  const at = words.findIndex((word) => !wordlist.includes(word));
  return at < 0 ? null : { position: at + 1, word: words[at] };
}

export const looksLikePhrase = (text) => normMnemonic(text).split(' ').length >= 12;

// A scan derives 20 batches from one phrase; the seed (2048 HMAC-SHA-512 rounds) and the
// chain nodes of both schemes are kept for the last phrase only, and only in memory.
let cached = null;

function chainNode(text, scheme, make) {
  const phrase = normMnemonic(text);
  if (cached?.phrase !== phrase) cached = { phrase, seed: mnemonicToSeedSync(phrase), nodes: new Map() };
  const { seed, nodes } = cached;
  if (!nodes.has(scheme)) nodes.set(scheme, make(seed));
  return nodes.get(scheme);
}

/** Drops the cached seed and nodes, e.g. when the wallet is locked or replaced. */
export function clearKeyCache() {
  cached = null;
}

export function deriveRange(text, chain, first, count) {
  const node = chainNode(text, 'standard' + chain, (seed) => HDKey.fromMasterSeed(seed).derive(`m/44'/111111'/0'/${chain}`));
  return Array.from({ length: count }, (_, k) => {
    const child = node.deriveChild(first + k);
    // The compressed key without its parity byte is the x-only key, so no second multiplication.
    const addr = encodeAddress('talvo', child.publicKey.subarray(1), 0);
    return { chain, index: first + k, priv: child.privateKey, addr, legacy: false };
  });
}

export function deriveRangeLegacy(text, chain, first, count) {
  const node = chainNode(text, 'legacy' + chain, (seed) => legacyChild(legacyAccount(seed), chain + HARDENED));
  return Array.from({ length: count }, (_, k) => {
    const priv = legacyChild(node, first + k + HARDENED).key;
    return { chain, index: first + k, priv, addr: addrFromPriv(priv), legacy: true };
  });
}

export const privFromMnemonic = (text) => deriveRange(text, 0, 0, 1)[0].priv;
