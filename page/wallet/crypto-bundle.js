// The wallet's cryptography, bundled on its own (the shipped crypto-bundle.mjs) so wallet.js stays
// small: one concept per file under crypto/. The wallet's other sources import it by the shipped name.
export * from './crypto/primitives.js';
export * from './crypto/legacy-derivation.js';
export * from './crypto/schnorr-signer.js';
export * from './crypto/batch-verify.js';
export * from './crypto/qr.js';
