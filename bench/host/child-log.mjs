// A child's log while the child writes as fast as it can: a stand-in engine writes 200 MiB of log lines
// and the host keeps the log bounded meanwhile. Reports the log's size over time (largest, and every
// half second) and how long mining_status takes to answer while it happens.
// Run under a display: xvfb-run -a node bench/host/child-log.mjs [MiB]
import { chmodSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';

const MIB = Number(process.argv[2] ?? 200);
const LIMIT_MIB = 64; // the host's bound: a log past it is cut to its newest 4 MiB

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

const home = tempHome();
const writer = join(home.root, 'fast-engine');
// yes(1) writes as fast as the disk takes it; the speed line is one the status reader understands.
writeFileSync(writer, `#!/bin/sh\nyes 'GPU0: Total Speed: 1.00 GH/s, accepted 1, rejected 0' | head -c ${MIB * 1024 * 1024}\necho finished\nexec sleep 600\n`);
chmodSync(writer, 0o700);
const log = join(home.data, 'org.talvo.desktop', 'logs', 'pool.log');
const driver = await startDriver({ ...home.env });
let session;
try {
  session = await newSession(driver);
  const started = await session.invoke('start_pool_miner', { engine: writer, args: [] });
  if (!started.ok) throw new Error(`the engine did not start: ${started.error}`);
  const t0 = Date.now();
  const sizes = [];
  const answers = [];
  let largest = 0;
  let finished = false;
  const sampler = setInterval(() => {
    try {
      const size = statSync(log).size;
      largest = Math.max(largest, size);
      sizes.push([Date.now() - t0, size]);
    } catch {
      // not there yet
    }
  }, 20);
  while (!finished && Date.now() - t0 < 300000) {
    const asked = performance.now();
    await session.invoke('mining_status', {});
    answers.push(performance.now() - asked);
    const tail = await session.invoke('log_tail', { role: 'pool' });
    finished = tail.ok && tail.value.endsWith('finished\n');
  }
  clearInterval(sampler);
  const seconds = (Date.now() - t0) / 1000;
  answers.sort((a, b) => a - b);
  const pick = (q) => Math.round(answers[Math.min(answers.length - 1, Math.floor(q * answers.length))] * 10) / 10;
  const mib = (bytes) => Math.round((bytes / 1048576) * 10) / 10;
  const everyHalfSecond = sizes.filter(([ms], i) => i === 0 || Math.floor(ms / 500) !== Math.floor(sizes[i - 1][0] / 500));
  console.log(JSON.stringify({
    writtenMiB: MIB,
    seconds,
    limitMiB: LIMIT_MIB,
    largestLogMiB: mib(largest),
    finalLogMiB: mib(statSync(log).size),
    logMiBOverTime: everyHalfSecond.map(([ms, size]) => [Math.round(ms / 100) / 10, mib(size)]),
    miningStatusMs: { calls: answers.length, median: pick(0.5), p95: pick(0.95), max: pick(1) },
    finished,
  }, null, 1));
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
}
