// Opening the keystore (PBKDF2-SHA-256 210000 rounds, AES-256-GCM) against node's native PBKDF2.
import { pbkdf2Sync } from 'node:crypto';
import * as w from '../../page/wallet/wallet.js';
import { median, medianAsync, report } from './timing.mjs';

const store = new Map();
w.setKeystoreStorage({ getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v), removeItem: (k) => store.delete(k) });
await w.saveKeystore('hd', new TextEncoder().encode(w.makeMnemonic()), 'talvo:x', 'a good password');

const open = await medianAsync(() => w.loadKeystore('a good password'));
const floor = median(() => pbkdf2Sync('a good password', new Uint8Array(16), 210000, 32, 'sha256'));
report('keystore open', open, 'node crypto.pbkdf2Sync SHA-256 210000', floor);
