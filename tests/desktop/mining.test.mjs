// The mining screen in the real window with the devnet stand-ins: solo, stratum and pool engine starts,
// the dashboard's mining card, the stored pool settings across a restart, and a failed engine's log.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { addrFromPriv, unhex } from '../../page/wallet/wallet.js';
import { BUILD_DIR, chartLineSpan, childProcesses, isAlive, missingPrerequisite, newSession, waitFor } from '../lib/webdriver.mjs';
import { openWindow, pageStarted } from '../lib/window-suite.mjs';
import { isPrivateIPv4 } from '../../page/src/screens/mining/views.js';

const ENGINE = join(BUILD_DIR, 'app', 'bin', 'talvo-poolminer');
const ADDRESS = addrFromPriv(unhex('01'.padStart(64, '0')));
const POOL_URL = 'stratum+tcp://pool.example.com:3333';
const POLL_WAIT = 15000; // the mining status poll ticks every 4 s
/** Where the stand-in engine records the arguments it was given. */
const argsFileIn = (home) => join(home.root, 'engine-args.json');
/** The stand-ins crash on demand while a file of their name exists in this folder. */
const crashDirIn = (home) => join(home.root, 'crash');
/** Where the host records the notifications it shows. */
const NOTES = join(tmpdir(), `talvo-notifications-${process.pid}.log`);
const skip = missingPrerequisite() || (!existsSync(ENGINE) && `no stand-in pool engine at ${ENGINE}`);

function helpers(w) {
  const { session, text } = w;
  const js = (script, args) => session.execute(script, args);
  // The toast sits fixed over the bottom of the window: a button there would be covered by it.
  const press = async (css) => {
    await js(`document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });
              document.getElementById('toast').className = 'toast'`, [css]);
    await session.click(css);
  };
  return {
    press,
    text,
    hidden: (id) => js('return document.getElementById(arguments[0]).hidden', [id]),
    setValue: (id, value) =>
      js(`const el = document.getElementById(arguments[0]); el.value = arguments[1];
          el.dispatchEvent(new Event('change'))`, [id, value]),
    /** Clicks and waits for the toast `message`. */
    clickFor: async (id, message) => {
      await js(`document.getElementById('toast').textContent = ''`);
      await press(`#${id}`);
      await waitFor(async () => (await text('toast')) === message, POLL_WAIT, `toast "${message}" (saw "${await text('toast')}")`);
    },
    children: (name) => childProcesses(session.hostPid).filter((p) => p.args[0].endsWith(`/${name}`)),
    openWallet: () => js(`window.__talvoDevnet.setAccount({ type: 'key', primaryAddr: arguments[0], keys: [], keyByAddr: new Map(), funded: [], total: 0n })`, [ADDRESS]),
  };
}

test('mining in the window with the stand-ins', { skip, timeout: 240000 }, async (t) => {
  const w = await openWindow({
    env: (home) => ({
      WEBKIT_DISABLE_DMABUF_RENDERER: '1', // the shared-memory renderer paints under Xvfb: real pixels for the chart checks
      TALVOD_STEP_MS: '40',
      TALVOMINER_STEP_MS: '300',
      TALVO_STRATUM_STEP_MS: '300',
      TALVO_STRATUM_FAKE_RIGS: '2',
      TALVO_POOLMINER_STEP_MS: '300',
      TALVO_POOLMINER_ARGS_FILE: argsFileIn(home),
      TALVO_CRASH_DIR: crashDirIn(home),
    }),
    args: ['--automation', `--notification-record=${NOTES}`],
  });
  rmSync(NOTES, { force: true });
  t.after(() => rmSync(NOTES, { force: true }));
  t.after(w.close);
  const { home, driver } = w;
  const argsFile = argsFileIn(home);
  let { session } = w;
  const page = helpers(w);

  await t.test('solo start without a wallet asks for one and starts nothing', async () => {
    await session.click('#nav-mining');
    await page.clickFor('m-gpu-start', 'Open your wallet first, so your rewards have a home.');
    assert.equal(await page.hidden('tab-wallet'), false, 'the wallet screen opens');
    assert.deepEqual(page.children('talvod'), []);
    assert.deepEqual(page.children('talvominer'), []);
  });

  await t.test('a payout address with a typo is refused by the page and by the host; nothing starts', async () => {
    await page.openWallet();
    await session.click('#nav-mining');
    const typo = `${ADDRESS.slice(0, 30)}${ADDRESS[30] === 'q' ? 'p' : 'q'}${ADDRESS.slice(31)}`;
    await page.setValue('m-solo-addr', typo);
    await page.clickFor('m-gpu-start', 'The payout address\'s checksum does not match: a character is wrong. Copy the address again.');
    assert.deepEqual(await session.invoke('start_solo_miner', { address: typo }), { ok: false, error: 'enter a valid talvo: address' });
    assert.deepEqual(page.children('talvod'), []);
    assert.deepEqual(page.children('talvominer'), []);
    await page.setValue('m-solo-addr', '');
  });

  await t.test('solo start with a wallet: local node, miner paid to the wallet, dashboard card Active then Off', async () => {
    await page.openWallet();
    await session.click('#nav-mining');
    await page.clickFor('m-gpu-start', 'Solo mining started. It begins once the node is synced.');
    const [miner] = page.children('talvominer');
    assert.deepEqual(miner.args.slice(1), ['--rpcserver=127.0.0.1:22110', `--miningaddr=${ADDRESS}`]);
    assert.equal((await session.invoke('node_status', {})).value.mode, 'local');
    await waitFor(async () => (await page.text('m-sync')) === 'Synced', POLL_WAIT, 'the node card to read Synced');
    await waitFor(async () => (await page.text('d-sync-detail')) === 'A full node runs on this machine for mining.', POLL_WAIT,
      'the dashboard to say which node runs');
    await waitFor(async () => / GH\/s$/.test(await page.text('m-hashrate')), POLL_WAIT, 'a hash rate');
    const label = await session.execute(`return document.getElementById('m-chart').getAttribute('aria-label')`);
    assert.match(label, /^Hashrate, last 30 min: now \d+\.\d+ GH\/s, peak \d+\.\d+ GH\/s$/);
    // The newest sample stands at the right edge ("now").
    await waitFor(async () => (await chartLineSpan(session, 'm-chart'))?.from < 0.99, 2 * POLL_WAIT, 'a hash rate line');
    const line = await chartLineSpan(session, 'm-chart');
    assert.ok(line.to > 0.99, `the line ends at ${line.to} of the width`);
    const card = await session.execute(`const t = (id) => document.getElementById(id).textContent;
      return [t('d-mining'), t('d-mine-detail'), document.getElementById('d-mine-dot').className, t('m-workers')]`);
    assert.match(card[1], /^Solo miner \d+\.\d+ GH\/s$/);
    assert.deepEqual([card[0], card[2], card[3]], ['Active', 'dot g', '-'], 'Workers counts the bridge\'s rigs: none apply to solo');
    await page.clickFor('m-gpu-stop', 'Miner stopped.');
    await waitFor(async () => (await page.text('d-mining')) === 'Off', POLL_WAIT, 'the mining card to read Off');
    assert.equal(await page.text('d-mine-detail'), 'Solo or pool. kHeavyHash.');
    assert.equal(await page.hidden('m-gpu-log'), true, 'a stop the user asked for is no failure');
  });

  await t.test('a miner that crashes is restarted after its back-off; with restarting off it stays stopped and the user is told', async (tt) => {
    mkdirSync(crashDirIn(home), { recursive: true });
    const crash = join(crashDirIn(home), 'talvominer');
    tt.after(async () => { // leave a stopped miner that restarts, whatever failed here
      rmSync(crash, { force: true });
      if (!(await session.execute(`return document.getElementById('m-autorestart').checked`))) await page.press('#m-autorestart');
      await page.clickFor('m-gpu-stop', 'Miner stopped.');
    });
    await session.click('#nav-dash');
    await page.press('#d-notify-on'); // asked once on the dashboard
    assert.equal(await page.hidden('d-notify'), true);
    await session.click('#nav-mining');
    await page.clickFor('m-gpu-start', 'Solo mining started. It begins once the node is synced.');
    const [first] = page.children('talvominer');
    writeFileSync(crash, '');
    await waitFor(async () => /^The solo miner stopped by itself \(.*crashing on demand.*\)\. Restarting in \d+ s\./.test(await page.text('m-gpu-log')),
      POLL_WAIT, 'the card to say the miner restarts');
    assert.match(await page.text('d-mining'), /^Restarting in \d+ s$/, 'the dashboard never calls it active');
    await w.screenshot(tt, 'mining-restarting');
    rmSync(crash);
    await waitFor(async () => /^Restarted 1 time; it last stopped by itself at \d\d:\d\d:\d\d\./.test(await page.text('m-gpu-log')),
      15000 + POLL_WAIT, 'the miner to run again');
    const [again] = page.children('talvominer');
    assert.notEqual(again.pid, first.pid);
    assert.deepEqual(again.args, first.args, 'started again the same way');

    await page.press('#m-autorestart'); // off
    writeFileSync(crash, '');
    await waitFor(async () => (await page.text('d-mining')) === 'Stopped: crashed', POLL_WAIT, 'the dashboard to say it crashed');
    assert.match(await page.text('m-gpu-log'), /^The solo miner stopped by itself and is not restarted: .*crashing on demand/);
    // The restarted miner may find a block meanwhile: that note is not the one looked for here.
    const notes = () => existsSync(NOTES) ? readFileSync(NOTES, 'utf8').split('\n').filter((line) => line && !line.startsWith('Block found\t')) : [];
    await waitFor(() => notes().length > 0, 5000, 'the notification to reach the host');
    assert.deepEqual(notes(),
      ['The solo miner stopped\tThe solo miner stopped by itself and is not restarted. Its log is on the Mining screen.']);
  });

  await t.test('stratum start shows the endpoint on each LAN address, or why rigs cannot reach it, and counts the rigs', async (tt) => {
    const lan = (await session.invoke('lan_ip', {})).value;
    const addresses = (await session.invoke('lan_addresses', {})).value.filter(isPrivateIPv4);
    await page.clickFor('m-asic-start', 'ASIC stratum running. Point your rigs at it once synced.');
    assert.equal(await page.hidden('m-stratum-box'), false);
    const shown = {
      url: await page.text('m-stratum-url'), reach: !(await page.hidden('m-stratum-reach')),
      others: (await page.hidden('m-stratum-others')) ? null : await page.text('m-stratum-others'),
      noLan: !(await page.hidden('m-stratum-nolan')),
    };
    const endpoint = (address) => `stratum+tcp://${address}:5555`;
    assert.match(await page.text('m-stratum-box'), /open to your local network and to anything else that reaches this machine on port 5555/);
    if (addresses.length === 0) {
      // A machine without a network (the tests' own namespace): no loopback endpoint for rigs.
      assert.deepEqual(shown, { url: '', reach: false, others: null, noLan: true });
    } else {
      const first = addresses.includes(lan) ? lan : addresses[0];
      assert.deepEqual(shown, {
        url: endpoint(first), reach: true, noLan: false,
        others: addresses.length > 1 ? `This machine's other LAN addresses: ${addresses.filter((a) => a !== first).map(endpoint).join(', ')}` : null,
      });
    }
    await waitFor(async () => (await page.text('m-workers')) === '2', POLL_WAIT, 'two rigs');
    await session.execute("document.getElementById('m-stratum-box').scrollIntoView({ block: 'center' })");
    await w.screenshot(tt, 'mining-asic');
    await page.clickFor('m-asic-stop', 'Stratum stopped.');
    assert.equal(await page.hidden('m-stratum-box'), true);
  });

  await t.test('each engine is launched with its exact argument list', async () => {
    await session.click('#mode-pool');
    await page.setValue('p-url', POOL_URL);
    await page.setValue('p-worker', 'rig7');
    await page.setValue('p-pass', 'secret');
    await page.setValue('p-enginepath', ENGINE);
    await page.setValue('p-customargs', '--pool {url} --user {user} --user {user} --pass {pass}');
    const user = `${ADDRESS}.rig7`;
    const cases = [
      ['lolminer', ['--algo', 'TALVO', '--pool', POOL_URL, '--user', user, '--pass', 'secret']],
      ['bzminer', ['-a', 'talvo', '-p', POOL_URL, '-w', user]],
      ['srbminer', ['--algorithm', 'talvo', '--pool', POOL_URL, '--wallet', user, '--password', 'secret']],
      ['custom', ['--pool', POOL_URL, '--user', user, '--user', user, '--pass', 'secret']],
    ];
    for (const [engine, args] of cases) {
      rmSync(argsFile, { force: true });
      await page.setValue('p-engine', engine);
      await page.clickFor('p-start', 'Engine started.');
      // The engine may still be writing it: wait for the whole record.
      const record = () => existsSync(argsFile) && /\n$/.test(readFileSync(argsFile, 'utf8')) && readFileSync(argsFile, 'utf8');
      assert.deepEqual(JSON.parse(await waitFor(record, 5000, `${engine}'s argument record`)), args, engine);
      await page.clickFor('p-stop', 'Engine stopped.');
      await waitFor(() => page.children('talvo-poolminer').length === 0, 5000, 'the engine to end');
    }
  });

  await t.test('the Pool view shows the running engine, its speed and uptime; Solo and the dashboard tell it apart', async (tt) => {
    await page.setValue('p-engine', 'lolminer');
    await page.clickFor('p-start', 'Engine started.');
    const engineCard = () => session.execute(`const t = (id) => document.getElementById(id).textContent;
      return { state: t('p-state'), dot: document.getElementById('p-dot').className, speed: t('p-speed'), uptime: t('p-uptime'),
               solo: t('m-hashrate'), dash: t('d-mine-detail'), shares: t('p-shares') }`);
    const running = await waitFor(async () => {
      const card = await engineCard();
      return /^\d+(\.\d+)? [KMGT]?H\/s$/.test(card.speed) && card;
    }, 2 * POLL_WAIT, 'the engine speed on the Pool view');
    assert.equal(running.state, 'Running');
    assert.equal(running.dot, 'dot g');
    assert.match(running.shares, /^\d+ accepted · 0 rejected$/);
    assert.match(running.uptime, /^\d+s$/);
    assert.equal(running.solo, '0 H/s', 'the Solo view shows the solo miner only');
    assert.match(running.dash, /^Pool engine \d+(\.\d+)? [KMGT]?H\/s$/);
    await w.screenshot(tt, 'mining-pool-running');
    await page.clickFor('p-stop', 'Engine stopped.');
    await waitFor(async () => (await engineCard()).state === 'Stopped', POLL_WAIT, 'the engine card to read Stopped');
    assert.equal((await engineCard()).speed, '-');
    const stored = JSON.parse(await session.execute(`return localStorage.getItem('talvo_pool_cfg')`));
    assert.equal(stored.pass, undefined); // never the password
    assert.deepEqual([stored.url, stored.wallet, stored.worker, stored.path], [POOL_URL, ADDRESS, 'rig7', ENGINE]);
  });

  await t.test('an engine that ends at once is reported with its last line and its log, and is restarted after the back-off', async () => {
    await page.setValue('p-engine', 'custom');
    await page.setValue('p-customargs', '--user {user}'); // no pool: the stand-in refuses to run
    await page.clickFor('p-start', 'Engine started.');
    await waitFor(async () => !(await page.hidden('p-engine-log')), POLL_WAIT, 'the engine card to report the stop');
    assert.match(await page.text('p-engine-log'), /^The pool engine stopped by itself \(.*no pool given: pass --pool URL.*\)\. Restarting in \d+ s\.Show log/);
    assert.match(await page.text('p-state'), /^Restarting in \d+ s$/);
    await page.press('#p-engine-log button');
    await waitFor(async () => /talvo-poolminer version/.test(await page.text('p-engine-log')), 5000, 'the log in the card');
    assert.deepEqual(await session.execute("const log = document.querySelector('#p-engine-log pre'); return [log.tabIndex, log.getAttribute('aria-label')]"),
      [0, 'pool log'], 'the keyboard can reach and scroll the log');
    await page.clickFor('p-stop', 'Engine stopped.'); // a stop ends the restarts
    assert.equal(await page.hidden('p-engine-log'), true);
    assert.equal(await page.text('p-state'), 'Stopped');
  });

  await t.test('an engine that cannot reach its pool says so in its own words, never "Running" with a speed', async () => {
    await page.setValue('p-url', 'stratum+tcp://pool.invalid:3333'); // the stand-in reaches no .invalid host
    await page.setValue('p-customargs', '--pool {url} --user {user}');
    await page.clickFor('p-start', 'Engine started.');
    await waitFor(async () => /Connection to stratum\+tcp:\/\/pool\.invalid:3333 failed: cannot resolve host/.test(await page.text('p-state')),
      POLL_WAIT, "the engine's own error line");
    assert.equal(await page.text('p-speed'), '-');
    assert.equal(await page.text('d-mine-detail'), 'Pool engine connecting to the pool');
    await waitFor(async () => /GPU0: Total Speed/.test(await page.text('p-lines')), POLL_WAIT, 'its newest lines while it runs');
    await page.clickFor('p-stop', 'Engine stopped.');
    await page.setValue('p-url', POOL_URL);
    await page.setValue('p-customargs', '--user {user}');
  });

  await t.test('a failed launch is reported, and its log says why and what was tried', async () => {
    const missing = join(home.root, 'no-such-miner');
    await page.setValue('p-enginepath', missing);
    await page.press('#p-start');
    await waitFor(async () => (await page.text('toast')).startsWith('Engine error: '), 5000, 'the engine error toast');
    assert.match(await page.text('p-engine-log'), /^The pool engine did not start\./);
    assert.equal(await page.text('p-state'), 'Failed');
    await page.press('#p-engine-log button');
    const log = await waitFor(async () => {
      const text = await session.execute("return document.querySelector('#p-engine-log pre').textContent");
      return text !== 'Reading the log…' && text;
    }, 5000, 'the log');
    assert.ok(log.startsWith(`could not start: No such file or directory (os error 2)\ncommand: '${missing}' '--user'`), log);
  });

  await t.test('after a restart the pool url, worker and engine path come back, wallet and password do not', async () => {
    const { hostPid } = session;
    await session.closeWindow(); // an orderly close, so the web view's storage is written out
    await waitFor(() => !isAlive(hostPid), 10000, 'the host to end');
    await session.end();
    session = w.session = await newSession(driver);
    const again = helpers(w);
    await pageStarted(session);
    assert.equal(await session.execute(`return document.getElementById('p-url').value`), POOL_URL);
    assert.equal(await session.execute(`return document.getElementById('p-worker').value`), 'rig7');
    assert.equal(await session.execute(`return document.getElementById('p-wallet').value`), '');
    assert.equal(await session.execute(`return document.getElementById('p-pass').value`), '');
    assert.equal(await session.execute(`return document.getElementById('p-enginepath').value`), join(home.root, 'no-such-miner'));
    assert.equal(await again.hidden('m-stratum-box'), true);
  });
});
