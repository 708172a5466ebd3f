// The Mining screen with a made-up open wallet, the solo miner and the stratum bridge started from their
// cards, and `rigs` made-up rigs connected (the stand-in bridge's TALVO_STRATUM_FAKE_RIGS).
import { addrFromPriv, unhex } from '../../page/wallet/wallet.js';
import { waitFor } from '../../tests/lib/webdriver.mjs';

export async function startMining(session, rigs, rigsWithinMs) {
  const text = (id) => session.execute('return document.getElementById(arguments[0]).textContent', [id]);
  await session.execute(
    `window.__talvoDevnet.setAccount({ type: 'key', primaryAddr: arguments[0], keys: [], keyByAddr: new Map(), funded: [], total: 0n })`,
    [addrFromPriv(unhex('01'.padStart(64, '0')))],
  );
  await session.click('#nav-mining');
  await session.click('#m-gpu-start');
  await waitFor(async () => (await text('toast')).startsWith('Solo mining started'), 15000, 'the miner');
  await session.click('#m-asic-start');
  await waitFor(async () => (await text('toast')).startsWith('ASIC stratum running'), 15000, 'the bridge');
  await waitFor(async () => (await text('m-workers')) === String(rigs), rigsWithinMs, 'the rigs');
}
