// How fast Stop answers while a slow call waits: the page starts one slow call, then starts and stops the
// node, the solo miner, the stratum bridge and the pool engine (programs that just wait) again and again
// while that call waits, timing each stop in the page. The slow calls: a relay call to a server that stays
// silent for 10 s; a public node start whose public-address lookup finds the address service silent (the
// devnet profile's port, held here, up to the host's 6 s limit); and a peer count whose talvoctl hangs (up
// to the host's 10 s limit). Cycles with no slow call waiting give the baseline. Run under a display:
// xvfb-run -a node bench/host/stop-during-slow-calls.mjs [baseline cycles]
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostCopy, missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { summary } from '../lib/page-timing.mjs';
import { silentServer } from '../lib/silent-server.mjs';

const CYCLES = Number(process.argv[2] ?? 5);
const SILENT_MS = 10000;
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

// In the page: rounds of starting every child, then stopping each, until `more()` says no; gives each
// stop's time and when it was answered.
const CYCLE_SCRIPT = `
  const cycles = async (more) => {
    const { invoke } = window.__HOST__.core;
    const starts = [
      ['start_node', { archival: false }],
      ['start_solo_miner', { address: 'talvo:qqbenchaddress' }],
      ['start_stratum', {}],
      ['start_pool_miner', { engine: '/bin/sleep', args: ['600'] }],
    ];
    const stops = ['stop_miner', 'stop_stratum', 'stop_pool_miner', 'stop_node'];
    const stopped = [];
    for (let round = 0; more(round); round++) {
      for (const [name, args] of starts) await invoke(name, args);
      for (const name of stops) {
        const start = performance.now();
        await invoke(name, {});
        stopped.push({ ms: performance.now() - start, at: performance.now() });
      }
    }
    return stopped;
  };`;

const home = tempHome();
const binary = hostCopy(join(home.root, 'app'));
for (const tool of ['talvod', 'talvominer', 'talvo-stratum', 'talvoctl']) {
  const path = join(home.root, 'app', 'bin', tool);
  writeFileSync(path, '#!/bin/sh\nexec sleep 600\n');
  chmodSync(path, 0o755);
}
const driver = await startDriver(home.env);
const silent = await silentServer(SILENT_MS);
const addressService = await silentServer(SILENT_MS, Number(new URL(PROFILE.publicIpService).port));
let session;
try {
  session = await newSession(driver, { binary });
  await session.setScriptTimeout(120000);

  const idle = await session.executeAsync(
    `const [count, done] = arguments; ${CYCLE_SCRIPT}
     cycles((round) => round < count).then((stopped) => done(stopped.map((s) => s.ms)), (e) => done(String(e)));`,
    [CYCLES],
  );

  // Cycles run for as long as the slow call waits; only stops answered before it ended count.
  const during = async ([name, args]) => {
    const result = await session.executeAsync(
      `const [name, args, done] = arguments; ${CYCLE_SCRIPT}
       (async () => {
         const started = performance.now();
         let slowEndedAt = null;
         const slow = window.__HOST__.core.invoke(name, args).catch(() => {}).then(() => (slowEndedAt = performance.now()));
         const stopped = await cycles(() => slowEndedAt === null);
         await slow;
         const times = stopped.filter((s) => s.at < slowEndedAt).map((s) => s.ms);
         return { times, slowMs: slowEndedAt - started };
       })().then(done, (e) => done(String(e)));`,
      [name, args],
    );
    if (typeof result === 'string') throw new Error(`page failed during ${name}: ${result}`);
    await session.executeAsync(`const done = arguments[0]; window.__HOST__.core.invoke('stop_node', {}).then(done, done);`);
    return { stopMs: summary(result.times), slowCallMs: Math.round(result.slowMs) };
  };
  if (typeof idle === 'string') throw new Error(`page failed: ${idle}`);

  console.log(JSON.stringify({
    baselineCycles: CYCLES,
    stopMsIdle: summary(idle),
    duringRelayCall: await during(['local_http', { method: 'GET', url: silent.url, body: '' }]),
    duringPublicAddressLookup: await during(['start_network_node', { archival: false }]),
    duringHungTalvoctl: await during(['node_peers', {}]),
  }, null, 2));
} finally {
  silent.close();
  addressService.close();
  await session?.end();
  await driver.stop();
  home.remove();
}
