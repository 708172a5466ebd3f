// The real window for a long stretch on the devnet, as a user who keeps at it: each round creates a wallet
// and checks its phrase (a wrong answer, then the right one), locks, unlocks and removes it, imports a funded key
// and sends with the review (cancelled once, then confirmed), opens every screen, starts the solo miner
// (and with it the node) and stops it. The node, mining, network node and peer polls and the network
// refresh keep running meanwhile. Reports the crashes (the host's and the web processes'), the memory of
// the host and of the web processes after the first round and at the end, their trend over the run apart
// from the collector's swing (bench/lib/memory-trend.mjs), each round's memory and DOM node count, and the
// largest gap between two frames of the page. Run under a display:
//   xvfb-run -a node bench/host/soak.mjs [minutes, default 30]
// SOAK_STEPS=create,send,screens (any of them, in that order) repeats only those steps: growth that one
// step alone shows is that step's. The screens step needs a wallet open (a send step before it opens one).
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { startLedger } from '../../tests/crosscheck/ledger-process.mjs';
import {
  childProcesses, isAlive, missingPrerequisite, newSession, startDriver, tempHome, waitFor,
} from '../../tests/lib/webdriver.mjs';
import * as w from '../../page/wallet/wallet.js';
import { growthPercent, memoryTrend } from '../lib/memory-trend.mjs';

const MINUTES = Number(process.argv[2] ?? 30);
const PROFILE = JSON.parse(readFileSync(new URL('../../profiles/devnet.json', import.meta.url), 'utf8'));
const EXPLORER_PORT = new URL(PROFILE.explorerApi).port;
const KEY = '5c'.repeat(32);
const FROM = w.addrFromPriv(w.unhex(KEY));
const TO = w.encodeAddress('talvo', new Uint8Array(32).fill(9), 0);
const PASSWORD = 'soak pass 9';
// A busy machine may take this long for a step (a new wallet's scan is 480 lookups).
const STEP_MS = 180000;

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

/** A memory figure of a process in MiB, from the /proc `file` line that starts with `field`; null once it is gone. */
function procMiB(pid, file, field) {
  try {
    const line = readFileSync(`/proc/${pid}/${file}`, 'utf8').split('\n').find((l) => l.startsWith(field));
    return Math.round(Number(line.split(/\s+/)[1]) / 1024);
  } catch {
    return null;
  }
}

/** Resident memory of a process in MiB. */
const residentMiB = (pid) => procMiB(pid, 'status', 'VmRSS:');
/** Anonymous (heap) memory of a process in MiB: where a leak shows, without the shared libraries. */
const anonymousMiB = (pid) => procMiB(pid, 'smaps_rollup', 'Anonymous:');

const webProcesses = (hostPid) => childProcesses(hostPid).filter((p) => /^WebKit(Web|Network)Pr/.test(p.name));

const home = tempHome();
const ledger = await startLedger(
  { funds: [{ address: FROM, coins: Array.from({ length: 400 }, () => ({ amount: 100000000 })) }] },
  ['--port', EXPLORER_PORT],
);
const driver = await startDriver(home.env);
let session;
try {
  session = await newSession(driver);
  await session.setScriptTimeout(STEP_MS);
  const js = (script, ...args) => session.execute(script, args);
  await waitFor(() => js("return document.getElementById('app-ver')?.textContent"), 60000, 'the page');

  // The largest gap between two frames, from now on.
  await js(`window.__soak = { maxGap: 0 };
    let last = null;
    const frame = (now) => {
      if (last !== null) window.__soak.maxGap = Math.max(window.__soak.maxGap, now - last);
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`);

  const text = (id) => js('return document.getElementById(arguments[0]).textContent', id);
  const visible = (id) => js('return document.getElementById(arguments[0]).checkVisibility()', id);
  const fill = (values) => js(`for (const [id, v] of Object.entries(arguments[0])) {
      const el = document.getElementById(id);
      el.value = v;
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }`, values);
  const toastAfter = async (step) => {
    await js("document.getElementById('toast').textContent = ''");
    await step();
    return waitFor(() => text('toast'), STEP_MS, 'a toast');
  };
  const expectToast = async (step, wanted) => {
    const got = await toastAfter(step);
    if (!got.startsWith(wanted)) throw new Error(`expected "${wanted}", got "${got}"`);
  };

  // Whatever wallet is open or stored, on to the setup form (every wallet stays stored).
  const toSetup = async () => {
    await session.click('#nav-wallet');
    if (await visible('w-setup')) return;
    await session.click((await visible('w-unlock')) ? '#w-unlock-switch' : '#w-switch-btn');
    await waitFor(() => visible('w-setup'), 10000, 'the setup form');
  };

  const createCheckLockUnlock = async () => {
    await toSetup();
    await fill({ 'w-newpass': PASSWORD, 'w-newpass2': PASSWORD });
    await expectToast(() => session.click('#w-create-btn'), 'Wallet created.');
    const words = (await text('w-reveal-key')).split(' ');
    const check = async (answer) => {
      await session.click('#w-reveal-done');
      const question = await waitFor(() => js("return document.getElementById('modal').open && document.getElementById('modal-text').textContent"), 10000, 'the check');
      const asked = question.match(/words (\d+), (\d+) and (\d+) of/).slice(1).map(Number);
      await fill({ 'modal-input': answer(asked) });
      await session.keys('Enter');
    };
    await expectToast(() => check((numbers) => numbers.map((n) => words[n % 24]).join(' ')), 'Those are not words');
    await expectToast(() => check((numbers) => numbers.map((n) => words[n - 1]).join(' ')), 'Recovery phrase checked.');
    await session.click('#w-lock-btn');
    await fill({ 'w-pass': PASSWORD });
    await expectToast(() => session.click('#w-unlock-btn'), 'Unlocked.');
    // Removed again (the locked screen offers the wallet last open), so stored wallets do not pile up.
    await session.click('#w-lock-btn');
    await session.click('#w-remove');
    await waitFor(() => js("return document.getElementById('modal').open"), 10000, 'the removal question');
    await fill({ 'modal-input': PASSWORD });
    const removed = await toastAfter(() => session.keys('Enter'));
    if (!removed.endsWith('was removed from this device.')) throw new Error(`expected the removal, got "${removed}"`);
  };

  const importAndSend = async () => {
    await toSetup();
    await js("document.getElementById('w-import-card').hidden = false");
    await fill({ 'w-impkey': KEY, 'w-imppass': PASSWORD });
    await expectToast(() => session.click('#w-import-btn'), 'Wallet imported.');
    await waitFor(async () => (await text('w-avail')).startsWith('available: '), STEP_MS, 'the available line');
    await fill({ 'w-to': TO, 'w-amt': '0.0001' });
    await session.click('#w-send-btn');
    await session.answerQuestion(false);
    await waitFor(() => js("return !document.getElementById('w-send-btn').disabled"), 10000, 'the send button');
    const sent = await toastAfter(async () => {
      await session.click('#w-send-btn');
      await session.answerQuestion(true);
    });
    if (!sent.startsWith('Sent. Tx ')) throw new Error(`expected "Sent.", got "${sent}"`);
    // As a user would, on once the send shows in the history: until then the card still grows, and
    // a click aimed below it can land on what moved there.
    const id = sent.slice('Sent. Tx '.length, 'Sent. Tx '.length + 12);
    await waitFor(async () => (await js("return document.querySelector('#w-history .txrow a')?.textContent ?? ''")).startsWith(id),
      STEP_MS, 'the send in the history');
  };

  const minerRuns = () => js("return window.__HOST__.core.invoke('mining_status', {}).then((s) => s.miner)");
  const screensAndMiner = async () => {
    for (const screen of ['dash', 'network', 'earn', 'wallet', 'mining']) await session.click(`#nav-${screen}`);
    await session.click('#m-gpu-start');
    await waitFor(minerRuns, 30000, 'the miner');
    await session.click('#m-gpu-stop');
    await waitFor(async () => !(await minerRuns()), 30000, 'the miner to stop');
    await session.click('#nav-network'); // the network node and peer polls run from here on
  };

  const hostPid = session.hostPid;
  const webAtFirst = new Map(webProcesses(hostPid).map((p) => [p.pid, p.name]));
  const memory = () => ({
    hostMiB: residentMiB(hostPid),
    web: webProcesses(hostPid).map((p) => ({ name: p.name, MiB: residentMiB(p.pid), anonymousMiB: anonymousMiB(p.pid) })),
  });

  const STEPS = { create: createCheckLockUnlock, send: importAndSend, screens: screensAndMiner };
  const steps = (process.env.SOAK_STEPS ?? Object.keys(STEPS).join(',')).split(',').map((name) => {
    if (!STEPS[name]) throw new Error(`SOAK_STEPS: no step "${name}" (steps: ${Object.keys(STEPS).join(', ')})`);
    return STEPS[name];
  });
  const totalWeb = (m) => m?.web.reduce((sum, p) => sum + (p.MiB ?? 0), 0);
  const startedAt = Date.now();
  let rounds = 0;
  let afterFirstRound = null;
  const perRound = [];
  const failures = [];
  while (Date.now() - startedAt < MINUTES * 60000) {
    for (const step of steps) {
      if (!isAlive(hostPid)) break;
      try {
        await step();
      } catch (e) {
        const seen = await js("return [document.getElementById('toast').textContent, document.getElementById('modal').open && document.getElementById('modal-title').textContent]").catch(() => []);
        failures.push(`round ${rounds + 1}, ${step.name}: ${e.message} (toast "${seen[0] ?? ''}", question ${JSON.stringify(seen[1] ?? false)})`);
        await js("const d = document.getElementById('modal'); if (d.open) document.getElementById('modal-cancel').click()").catch(() => {});
      }
    }
    if (!isAlive(hostPid)) break;
    rounds += 1;
    if (rounds === 1) afterFirstRound = memory();
    // Each round's figures, to tell growth that goes on from a warm-up that levels off.
    const now = memory();
    perRound.push({
      round: rounds,
      atSecond: Math.round((Date.now() - startedAt) / 1000),
      hostMiB: now.hostMiB,
      webMiB: totalWeb(now),
      // Each web process's anonymous memory: which of them grows, and by how much.
      webAnonymousMiB: Object.fromEntries(now.web.map((p) => [p.name, p.anonymousMiB])),
      domNodes: await js("return document.getElementsByTagName('*').length").catch(() => null),
    });
  }

  const hostCrashed = !isAlive(hostPid);
  const webNow = hostCrashed ? [] : webProcesses(hostPid);
  const webCrashes = [...webAtFirst.keys()].filter((pid) => !isAlive(pid)).length;
  const end = hostCrashed ? null : memory();
  const web = memoryTrend(perRound, (r) => r.webMiB);
  const host = memoryTrend(perRound, (r) => r.hostMiB);
  console.log(JSON.stringify({
    minutes: Math.round((Date.now() - startedAt) / 6000) / 10,
    rounds,
    hostCrashed,
    webProcessesEnded: webCrashes,
    webProcessesNow: webNow.length,
    memoryAfterFirstRound: afterFirstRound,
    memoryAtEnd: end,
    // Growth that no collection gives back, and the top of the swing, first third against last.
    hostGrowthPercent: host.growthPercent,
    webGrowthPercent: web.growthPercent,
    webPeakGrowthPercent: web.peakGrowthPercent,
    // Two single readings, warm-up and swing included.
    webFirstRoundToEndPercent: growthPercent(totalWeb(afterFirstRound), totalWeb(end)),
    hostMiBByThird: host.byThird,
    webMiBByThird: web.byThird,
    largestFrameGapMs: hostCrashed ? null : Math.round(await js('return window.__soak.maxGap')),
    loadAverage: loadavg().map((l) => Math.round(l * 10) / 10),
    perRound,
    failures,
  }, null, 2));
} finally {
  await session?.end().catch(() => {});
  await driver.stop();
  await ledger.stop();
  home.remove();
}
