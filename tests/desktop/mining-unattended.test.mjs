// The Mining screen's settings for mining left alone, in the real window with the devnet stand-ins:
// Browse for the pool engine (the host's file chooser, answered through the test-only switch), start at
// login (the XDG autostart entry), resume on launch after a quit with roles running, and the dashboard's
// node card while the watchdog restarts a node that was killed.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { addrFromPriv, unhex } from '../../page/wallet/wallet.js';
import { RESUME_TEXTS } from '../../page/src/state/resume.js';
import { BUILD_DIR, HOST_BINARY, childProcesses, isAlive, missingPrerequisite, newSession, waitFor } from '../lib/webdriver.mjs';
import { openWindow, pageStarted } from '../lib/window-suite.mjs';

const ENGINE = join(BUILD_DIR, 'app', 'bin', 'talvo-poolminer');
const ADDRESS = addrFromPriv(unhex('03'.padStart(64, '0')));
const POOL_URL = 'stratum+tcp://pool.example.com:3333';
const WAIT = 15000; // the mining status poll ticks every 4 s
const ARGS = ['--automation', `--file-chooser-answer=${ENGINE}`];
const skip = missingPrerequisite() || (!existsSync(ENGINE) && `no stand-in pool engine at ${ENGINE}`);

test('mining left alone: Browse, start at login, resume on launch, a killed node on the dashboard', { skip, timeout: 240000 }, async (t) => {
  const w = await openWindow({
    env: { TALVOD_STEP_MS: '40', TALVOMINER_STEP_MS: '300', TALVO_POOLMINER_STEP_MS: '300' },
    args: ARGS,
  });
  t.after(w.close);
  let { session } = w;
  const js = (script, args) => session.execute(script, args);
  const { text } = w;
  const value = (id) => js('return document.getElementById(arguments[0]).value', [id]);
  const setValue = (id, v) =>
    js(`const el = document.getElementById(arguments[0]); el.value = arguments[1]; el.dispatchEvent(new Event('change'))`, [id, v]);
  // The toast is cleared first, so a wait sees the toast of this press.
  const press = async (id) => {
    await js("document.getElementById('toast').textContent = ''");
    await session.click(`#${id}`);
  };
  const pressFor = async (id, message) => {
    await press(id);
    await waitFor(async () => (await text('toast')) === message, WAIT, `toast "${message}" (saw "${await text('toast')}")`);
  };
  const children = (name) => childProcesses(session.hostPid).filter((p) => p.args[0]?.endsWith(`/${name}`));
  const openWallet = () =>
    js(`window.__talvoDevnet.setAccount({ type: 'key', primaryAddr: arguments[0], keys: [], keyByAddr: new Map(), funded: [], total: 0n })`, [ADDRESS]);

  await t.test('Browse fills the engine path from the platform\'s chooser and keeps it', async (tt) => {
    await session.click('#nav-mining');
    await session.click('#mode-pool');
    assert.equal(await value('p-enginepath'), '');
    await press('p-browse');
    await waitFor(async () => (await value('p-enginepath')) === ENGINE, 5000, 'the chosen path in the field');
    assert.equal(JSON.parse(await js("return localStorage.getItem('talvo_pool_cfg')")).path, ENGINE);
    await w.screenshot(tt, 'mining-pool-browse');
  });

  await t.test('"Start TALVO when I log in" writes and removes the autostart entry of this program', async (tt) => {
    await session.click('#mode-solo');
    const entry = join(w.home.config, 'autostart', 'org.talvo.desktop.desktop');
    assert.equal(await js("return document.getElementById('m-login-wrap').hidden"), false);
    assert.equal(await js("return document.getElementById('m-login').checked"), false, 'off by default');
    await press('m-login');
    await waitFor(() => existsSync(entry), 5000, 'the autostart entry');
    await waitFor(() => js("return document.getElementById('m-login').checked"), 5000, 'the setting to read on');
    assert.match(readFileSync(entry, 'utf8'), new RegExp(`\\nExec=${HOST_BINARY.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\n`));
    await w.screenshot(tt, 'mining-settings-login');
    await press('m-login');
    await waitFor(() => !existsSync(entry), 5000, 'the entry removed');
    assert.equal(await js("return document.getElementById('m-login').checked"), false);
  });

  await t.test('resume brings back what ran at the last quit, nothing older: the node at once, the miner once a wallet is open, never an engine whose password was not kept', async (tt) => {
    const quitAndStart = async () => {
      const { hostPid } = session;
      await session.closeWindow();
      await waitFor(() => !isAlive(hostPid), 10000, 'the host to end');
      await session.end();
      session = w.session = await newSession(w.driver, { args: ARGS });
      await pageStarted(session);
    };
    // A session with resume off runs the bridge and the engine...
    await openWallet();
    await session.click('#nav-mining');
    await session.click('#mode-solo');
    await pressFor('m-asic-start', 'ASIC stratum running. Point your rigs at it once synced.');
    await session.click('#mode-pool');
    await setValue('p-url', POOL_URL);
    await setValue('p-pass', 'my own secret');
    await pressFor('p-start', 'Engine started.');
    await waitFor(() => children('talvo-stratum').length && children('talvo-poolminer').length, WAIT, 'the bridge and engine');
    await quitAndStart();
    // ...the next one, still without resume, starts nothing, then runs the solo miner with resume on.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.deepEqual(children('talvod'), [], 'nothing resumed while resume is off');
    await session.click('#nav-mining');
    await press('m-resume');
    await openWallet();
    await session.click('#mode-solo');
    await pressFor('m-gpu-start', 'Solo mining started. It begins once the node is synced.');
    await waitFor(() => children('talvominer').length && children('talvod').length, WAIT, 'the node and miner');
    await quitAndStart();

    await waitFor(() => children('talvod').length === 1, WAIT, 'the node started again at once');
    const waiting = `${RESUME_TEXTS.resumed(['node'])} ${RESUME_TEXTS.waitWallet}`;
    await waitFor(async () => (await text('m-resume-note')) === waiting, WAIT, 'the page to say what resume brought back and waits for');
    assert.equal(await text('d-resume-note'), waiting, 'the dashboard says it too');
    await waitFor(async () => (await text('d-nn')) === 'Local', WAIT, 'the dashboard\'s network node card to follow the resumed node');
    assert.deepEqual(children('talvominer'), [], 'no miner before a wallet is open');
    await session.click('#nav-mining');
    await w.screenshot(tt, 'mining-resume-waits');

    await openWallet();
    const [miner] = await waitFor(() => children('talvominer').length && children('talvominer'), WAIT, 'the miner started again');
    assert.ok(miner.args.includes(`--miningaddr=${ADDRESS}`), miner.args.join(' '));
    await waitFor(async () => (await text('m-resume-note')) === RESUME_TEXTS.resumed(['node', 'miner']), WAIT, 'the note on what came back');
    assert.deepEqual(children('talvo-stratum'), [], 'the bridge of an older session stays off');
    assert.deepEqual(children('talvo-poolminer'), [], 'the engine of an older session stays off');
    await w.screenshot(tt, 'mining-resumed');
    await pressFor('m-gpu-stop', 'Miner stopped.');
  });

  await t.test('a killed node reads "Restarting in … s" on the dashboard\'s node card, then runs again', async (tt) => {
    const [node] = children('talvod');
    await session.click('#nav-dash');
    process.kill(node.pid, 'SIGKILL');
    await waitFor(async () => /^Restarting in \d+ s$/.test(await text('d-sync')), WAIT, 'the node card to say it restarts');
    await w.screenshot(tt, 'dashboard-node-restarting');
    // How it ended comes first; a log line follows only when it tells of a problem.
    assert.match(await text('d-sync-detail'), /^The node stopped by itself \(killed by signal 9 \(SIGKILL\)( — .*)?\)\. Restarting in \d+ s\.$/);
    assert.equal(await js("return document.getElementById('d-sync-dot').className"), 'dot a');
    await waitFor(() => children('talvod').some((p) => p.pid !== node.pid), 30000, 'the node started again after its back-off');
    await waitFor(async () => /^(Synced|Syncing)/.test(await text('d-sync')), WAIT, 'the node card to follow the running node');
  });
});
