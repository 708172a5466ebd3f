// The audited primitives the wallet builds on: the curve with its BIP340 scheme, the hashes, HMAC,
// BIP39 phrases and BIP32 keys. Everything else in crypto/ is built from these.
export { schnorr, secp256k1 } from '@noble/curves/secp256k1.js';
export { blake2b } from '@noble/hashes/blake2.js';
export { hmac } from '@noble/hashes/hmac.js';
export { sha512 } from '@noble/hashes/sha2.js';
export { generateMnemonic, mnemonicToSeedSync, validateMnemonic, entropyToMnemonic } from '@scure/bip39';
export { wordlist } from '@scure/bip39/wordlists/english.js';
export { HDKey } from '@scure/bip32';
