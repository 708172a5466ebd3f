// A child's log while the child writes as fast as it can: a stand-in engine writes 200 MiB of log lines
// and the host keeps the log bounded meanwhile. Reports the log's size over time (largest, and every
// tenth of a second) and how long mining_status takes to answer while it happens.
// Run under a display: xvfb-run -a node bench/host/child-log.mjs [MiB]
import { chmodSync, closeSync, openSync, readSync, statSync, writeFileSync } from 'node:fs';
import { Worker } from 'node:worker_threads';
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
  await session.setScriptTimeout(60000);
  const started = await session.invoke('start_pool_miner', { engine: writer, args: [] });
  if (!started.ok) throw new Error(`the engine did not start: ${started.error}`);
  const t0 = Date.now();
  // The sizes are read on a thread of their own, so that waiting on the window never skips a reading.
  const sampler = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    const { statSync } = require('node:fs');
    const sizes = [];
    let largest = 0;
    let stop = false;
    parentPort.on('message', () => (stop = true));
    (function look() {
      if (stop) return parentPort.postMessage({ sizes, largest });
      try {
        const size = statSync(workerData.log).size;
        largest = Math.max(largest, size);
        sizes.push([Date.now() - workerData.t0, size]);
      } catch {}
      setTimeout(look, 5);
    })();`, { eval: true, workerData: { log, t0 } });
  const ends = () => {
    const fd = openSync(log, 'r');
    try {
      const buffer = Buffer.alloc(100);
      const size = statSync(log).size;
      const read = readSync(fd, buffer, 0, 100, Math.max(0, size - 100));
      return buffer.subarray(0, read).toString().endsWith('finished\n');
    } finally {
      closeSync(fd);
    }
  };
  const answers = [];
  let finished = false;
  while (!finished && Date.now() - t0 < 300000) {
    const asked = performance.now();
    await session.invoke('mining_status', {});
    answers.push(performance.now() - asked);
    finished = ends();
  }
  const { sizes, largest } = await new Promise((resolve) => {
    sampler.once('message', resolve);
    sampler.postMessage('stop');
  });
  await sampler.terminate();
  const seconds = (Date.now() - t0) / 1000;
  answers.sort((a, b) => a - b);
  const pick = (q) => Math.round(answers[Math.min(answers.length - 1, Math.floor(q * answers.length))] * 10) / 10;
  const mib = (bytes) => Math.round((bytes / 1048576) * 10) / 10;
  const everyTenth = sizes.filter(([ms], i) => i === 0 || Math.floor(ms / 100) !== Math.floor(sizes[i - 1][0] / 100));
  await new Promise((resolve) => setTimeout(resolve, 1000)); // the keeper's next rounds
  console.log(JSON.stringify({
    writtenMiB: MIB,
    seconds,
    limitMiB: LIMIT_MIB,
    largestLogMiB: mib(largest),
    logMiBASecondAfter: mib(statSync(log).size),
    logMiBEveryTenthSecond: everyTenth.map(([ms, size]) => [Math.round(ms / 100) / 10, mib(size)]),
    miningStatusMs: { calls: answers.length, median: pick(0.5), p95: pick(0.95), max: pick(1) },
    finished,
  }, null, 1));
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
}
