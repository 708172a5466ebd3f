export * from './crypto-bundle.mjs';
