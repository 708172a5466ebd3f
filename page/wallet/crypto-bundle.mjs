// Lets the wallet sources import the crypto bundle by its shipped name when run unbundled (tests).
export * from './crypto-bundle.js';
