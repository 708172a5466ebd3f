// Test entry of the page: the shipped controller plus a hook that opens an account, so browser tests can
// drive the screens that need an open wallet. Bundled by buildTestPage (tests/lib/browser.mjs), never shipped.
import { setAccount } from '../../page/src/account.js';
import '../../page/src/app.js';

window.__openAccount = (primaryAddr) => setAccount(primaryAddr ? { type: 'test', primaryAddr, keys: [], funded: [], total: 0n } : null);
