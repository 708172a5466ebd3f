import * as wallet from './wallet.js';
export const isDesktop = typeof globalThis.__HOST__?.core?.invoke === 'function';
void wallet;
