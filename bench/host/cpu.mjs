// The app's own CPU use while mining: the host and its web processes (not the node or the miners),
// with the Mining screen open and the solo miner, stratum bridge and node running, then with the window
// minimised. Reports the share of one core each phase used on average.
// Run under a display: xvfb-run -a node bench/host/cpu.mjs [seconds per phase, default 300]
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { pageStarted } from '../../tests/lib/window-suite.mjs';
import { startMining } from '../lib/mining-running.mjs';

const SECONDS = Number(process.argv[2] ?? 300);
const TICKS_PER_SECOND = 100; // USER_HZ on Linux
const CHILD_TOOLS = /^(talvod|talvominer|talvo-stratum|talvoctl)$/;

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

/** The host and every process below it that is not one of the tools: { pid: cpu ticks }. */
function appTicks(hostPid) {
  const parents = new Map();
  const ticks = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12])); // utime + stime
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
    } catch {
      // ended while we looked
    }
  }
  const below = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === hostPid) return true;
    return false;
  };
  const mine = new Map();
  for (const [pid, t] of ticks) if (below(pid) && !CHILD_TOOLS.test(names.get(pid))) mine.set(pid, { t, name: names.get(pid) });
  return mine;
}

const percent = (ticks, seconds) => Math.round((ticks / TICKS_PER_SECOND / seconds) * 10000) / 100;

/** The share of one core the app used over `seconds`, in all and by process name. */
async function measure(hostPid, seconds) {
  const before = appTicks(hostPid);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = appTicks(hostPid);
  let used = 0;
  const byProcess = {};
  for (const [pid, { t, name }] of after) {
    const spent = t - (before.get(pid)?.t ?? 0);
    used += spent;
    const key = pid === hostPid ? 'host' : name;
    byProcess[key] = (byProcess[key] ?? 0) + spent;
  }
  for (const key of Object.keys(byProcess)) byProcess[key] = percent(byProcess[key], seconds);
  return { percent: percent(used, seconds), byProcess };
}

const home = tempHome();
const driver = await startDriver({
  ...home.env, TALVOD_STEP_MS: '1000', TALVOMINER_STEP_MS: '1000', TALVO_STRATUM_STEP_MS: '1000', TALVO_STRATUM_FAKE_RIGS: '2',
});
let session;
try {
  session = await newSession(driver);
  await pageStarted(session);
  await startMining(session, 2, 30000);
  const loadAtStart = loadavg()[0];
  const shown = await measure(session.hostPid, SECONDS);
  let minimised = 'minimised';
  try {
    await session.minimize();
  } catch (e) {
    minimised = `not minimised (${e.message})`;
  }
  const hidden = await session.execute('return document.visibilityState');
  const whileMinimised = await measure(session.hostPid, SECONDS);
  console.log(JSON.stringify({
    secondsEach: SECONDS,
    percentOfOneCore: { miningScreenShown: shown.percent, windowMinimised: whileMinimised.percent },
    byProcess: { miningScreenShown: shown.byProcess, windowMinimised: whileMinimised.byProcess },
    window: minimised,
    pageVisibilityWhileMinimised: hidden,
    goalPercent: 1,
    loadAverage: { atStart: loadAtStart, atEnd: loadavg()[0] },
  }, null, 1));
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
}
