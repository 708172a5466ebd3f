// How fast Stop answers while a relay call waits: the page starts a local_http call to a server that stays
// silent for 10 s, then starts and stops the node, the solo miner, the stratum bridge and the pool engine
// (programs that just wait) again and again while that call waits, timing each stop in the page. Cycles with
// no relay call waiting give the baseline. Run under a display:
// xvfb-run -a node bench/host/stop-during-relay.mjs [baseline cycles]
import { chmodSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostCopy, missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { summary } from '../lib/page-timing.mjs';
import { silentServer } from '../lib/silent-server.mjs';

const CYCLES = Number(process.argv[2] ?? 5);
const RELAY_SILENT_MS = 10000;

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
for (const tool of ['talvod', 'talvominer', 'talvo-stratum']) {
  const path = join(home.root, 'app', 'bin', tool);
  writeFileSync(path, '#!/bin/sh\nexec sleep 600\n');
  chmodSync(path, 0o755);
}
const driver = await startDriver(home.env);
const silent = await silentServer(RELAY_SILENT_MS);
let session;
try {
  session = await newSession(driver, { binary });
  await session.setScriptTimeout(120000);

  const idle = await session.executeAsync(
    `const [count, done] = arguments; ${CYCLE_SCRIPT}
     cycles((round) => round < count).then((stopped) => done(stopped.map((s) => s.ms)), (e) => done(String(e)));`,
    [CYCLES],
  );

  // Cycles run for as long as the relay call waits; only stops answered before it ended count.
  const during = await session.executeAsync(
    `const [url, done] = arguments; ${CYCLE_SCRIPT}
     (async () => {
       const started = performance.now();
       let relayEndedAt = null;
       const relay = window.__HOST__.core.invoke('local_http', { method: 'GET', url, body: '' })
         .catch(() => {}).then(() => (relayEndedAt = performance.now()));
       const stopped = await cycles(() => relayEndedAt === null);
       await relay;
       const times = stopped.filter((s) => s.at < relayEndedAt).map((s) => s.ms);
       return { times, relayMs: relayEndedAt - started };
     })().then(done, (e) => done(String(e)));`,
    [silent.url],
  );
  if (typeof idle === 'string' || typeof during === 'string') throw new Error(`page failed: ${idle} ${during}`);

  console.log(JSON.stringify({
    baselineCycles: CYCLES,
    stopMsIdle: summary(idle),
    stopMsDuringRelayCall: summary(during.times),
    relayCallMs: Math.round(during.relayMs),
  }, null, 2));
} finally {
  silent.close();
  await session?.end();
  await driver.stop();
  home.remove();
}
