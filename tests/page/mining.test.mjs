import assert from 'node:assert/strict';
import { test } from 'node:test';
import { parseHashRate } from '../../page/src/lib/format.js';
import { miningCard } from '../../page/src/screens/dashboard/mining-card.js';
import { poolArgs } from '../../page/src/screens/mining/pool.js';
import { enginePathHint, firewallRule, isPrivateIPv4, poolView, stratumAddresses } from '../../page/src/screens/mining/views.js';

const cfg = { url: 'stratum+tcp://pool.example.com:3333', wallet: 'talvo:qqabc', worker: 'rig1', pass: 'x' };
const user = 'talvo:qqabc.rig1';

test('poolArgs gives each engine its own argument list; only bzminer goes without the password', () => {
  const cases = [
    ['lolminer', ['--algo', 'TALVO', '--pool', cfg.url, '--user', user, '--pass', 'x']],
    ['bzminer', ['-a', 'talvo', '-p', cfg.url, '-w', user]],
    ['srbminer', ['--algorithm', 'talvo', '--pool', cfg.url, '--wallet', user, '--password', 'x']],
  ];
  for (const [engine, args] of cases) assert.deepEqual(poolArgs(engine, cfg, '--ignored {url}'), args, engine);
});

test('custom arguments: placeholders filled everywhere, split at white space, no quoting', () => {
  const cases = [
    ['--algo TALVO --pool {url} --user {user} --pass {pass}', ['--algo', 'TALVO', '--pool', cfg.url, '--user', user, '--pass', 'x']],
    ['', []],
    ['  \t \n ', []],
    ['{user} {user}', [user, user]],
    ['--pool={url}/{pass}', [`--pool=${cfg.url}/x`]],
    ['  -a\ttalvo \u00a0 -p  {url}  ', ['-a', 'talvo', '-p', cfg.url]], // tabs, no-break spaces and runs of blanks
    ['--name "my rig"', ['--name', '"my', 'rig"']],
    ['{URL} {Pass}', ['{URL}', '{Pass}']], // case as written
  ];
  for (const [text, args] of cases) assert.deepEqual(poolArgs('custom', cfg, text), args, JSON.stringify(text));
});

test('hostile field values stay one argument each, taken literally, with every engine', () => {
  const template = '--pool {url} --user {user} --pass {pass}';
  const hostile = [
    ['url', 'stratum+tcp://p:1 --api-bind 0.0.0.0:4028'],
    ['url', 'stratum+tcp://p:1/{pass}{user}'], // placeholders typed into a field are text
    ['worker', 'rig {url}\t--x'],
    ['wallet', 'talvo:qq\n--config /tmp/evil'],
    ['pass', 'x --api-bind 0.0.0.0:4028'],
    ['pass', "$& $' $$ $1"], // replacement patterns
    ['pass', '{url}'],
  ];
  for (const [field, value] of hostile) {
    const odd = { ...cfg, [field]: value };
    const u = `${odd.wallet}.${odd.worker}`;
    const cases = [
      ['lolminer', ['--algo', 'TALVO', '--pool', odd.url, '--user', u, '--pass', odd.pass]],
      ['bzminer', ['-a', 'talvo', '-p', odd.url, '-w', u]],
      ['srbminer', ['--algorithm', 'talvo', '--pool', odd.url, '--wallet', u, '--password', odd.pass]],
      ['custom', ['--pool', odd.url, '--user', u, '--pass', odd.pass]],
    ];
    for (const [engine, args] of cases) assert.deepEqual(poolArgs(engine, odd, template), args, `${engine} ${field}=${JSON.stringify(value)}`);
  }
});

test('parseHashRate reads the miners\' rate texts in H/s', () => {
  const cases = [
    ['1.52 GH/s', 1.52e9],
    ['2.00 TH/s', 2e12],
    ['Speed: 2.15 Mh/s', 2.15e6],
    ['910 H/s', 910],
    ['0 H/s', 0],
    ['12kh/s', 12e3],
    ['3 PH/s', 3e15],
    ['SPEED 910.4', null], // no unit: not a rate
    ['speed', null],
    ['', null],
    [undefined, null],
  ];
  for (const [text, rate] of cases) {
    const got = parseHashRate(text);
    if (rate === null) assert.equal(got, null, String(text));
    else assert.ok(Math.abs(got - rate) <= rate * 1e-12, `${text}: ${got}`);
  }
});

const idle = { phase: 'idle', restarts: 0, lastEndAt: null, restartAt: null, reason: '' };
const restarting = (inMs, now) => ({ ...idle, phase: 'restarting', restartAt: now + inMs, reason: 'killed' });

test('the pool engine card: running only while the pool is reached; connecting, the engine\'s error, stopped, failed, restarting or crashed', () => {
  const at = { since: 1000, now: 1000 + 125000 };
  const up = { link: 'connected', error: '', accepted: 12, rejected: 1 };
  const cases = [
    [{ running: true, child: idle, ...up, rate: '1.24 GH/s' }, { state: 'Running', dot: 'g', speed: '1.24 GH/s', uptime: '2m', shares: '12 accepted · 1 rejected' }],
    [{ running: true, child: idle, ...up, rate: '980.5 kH/s', accepted: null, rejected: null }, { state: 'Running', dot: 'g', speed: '981 KH/s', uptime: '2m', shares: '-' }],
    [{ running: true, child: { ...idle, phase: 'failed' }, ...up, rate: '' }, { state: 'Running', dot: 'g', speed: 'no reading yet', uptime: '2m', shares: '12 accepted · 1 rejected' }],
    // hashing while the pool is not reached is no "Running" and shows no speed
    [{ running: true, child: idle, link: 'connecting', rate: '973 MH/s' }, { state: 'Connecting to the pool…', dot: 'a', speed: '-', uptime: '2m', shares: '-' }],
    [{ running: true, child: idle, link: 'error', error: 'Connection to p failed: refused', rate: '973 MH/s' },
      { state: 'Connection to p failed: refused', dot: 'a', speed: '-', uptime: '2m', shares: '-' }],
    [{ running: false, child: idle, rate: '1 GH/s' }, { state: 'Stopped', dot: 'r', speed: '-', uptime: '-', shares: '-' }],
    [{ running: false, child: { ...idle, phase: 'failed' }, rate: '' }, { state: 'Failed', dot: 'r', speed: '-', uptime: '-', shares: '-' }],
    [{ running: false, child: restarting(29_001, at.now), rate: '' }, { state: 'Restarting in 30 s', dot: 'a', speed: '-', uptime: '-', shares: '-' }],
    [{ running: false, child: { ...idle, phase: 'gaveUp' }, rate: '' }, { state: 'Stopped: crashed', dot: 'r', speed: '-', uptime: '-', shares: '-' }],
  ];
  for (const [input, view] of cases) assert.deepEqual(poolView({ ...input, ...at }), view, JSON.stringify(input));
});

test('the dashboard mining card names each miner that runs, with its own rate, and never one that ended', () => {
  const off = { miner: false, pool: false, stratum: false, hashrate: '', poolHashrate: '' };
  const now = 50_000;
  const none = () => idle;
  const cases = [
    [off, none, ['Off', 'r', 'Solo or pool. kHeavyHash.']],
    [{}, none, ['Off', 'r', 'Solo or pool. kHeavyHash.']], // no answer yet
    [{ ...off, miner: true, hashrate: '1.2 GH/s' }, none, ['Active', 'g', 'Solo miner 1.20 GH/s']],
    [{ ...off, miner: true }, none, ['Active', 'g', 'Solo miner running']],
    [{ ...off, pool: true, poolLink: 'connected', poolHashrate: '1.24 GH/s' }, none, ['Active', 'g', 'Pool engine 1.24 GH/s']],
    [{ ...off, pool: true, poolLink: 'error', poolHashrate: '973 MH/s' }, none, ['Active', 'g', 'Pool engine connecting to the pool']],
    // the host's hashrate is the bridge's while it runs: the solo miner gets no figure then
    [{ ...off, miner: true, stratum: true, pool: true, poolLink: 'connected', hashrate: '3 TH/s' }, none,
      ['Active', 'g', 'Solo miner running · ASIC stratum bridge 3.00 TH/s · Pool engine running']],
    // ended by itself: never active, whatever the watchdog does next
    [off, (r) => (r === 'miner' ? restarting(30_000, now) : idle), ['Restarting in 30 s', 'a', 'Solo miner: Restarting in 30 s']],
    [off, (r) => (r === 'miner' ? { ...idle, phase: 'crashed' } : idle), ['Stopped: crashed', 'r', 'Solo miner: Stopped: crashed']],
    [{ ...off, pool: true, poolLink: 'connected', poolHashrate: '1 GH/s' }, (r) => (r === 'stratum' ? { ...idle, phase: 'gaveUp' } : idle),
      ['Active', 'a', 'Pool engine 1.00 GH/s · ASIC stratum bridge: Stopped: crashed']],
    // a stale state of a role that runs again says nothing
    [{ ...off, miner: true }, (r) => (r === 'miner' ? { ...idle, phase: 'crashed' } : idle), ['Active', 'g', 'Solo miner running']],
  ];
  for (const [st, children, want] of cases) {
    const card = miningCard(st, children, now);
    assert.deepEqual([card.text, card.dot, card.detail], want, JSON.stringify(st));
  }
});

test('rigs are pointed at private addresses only, the preferred one first', () => {
  const cases = [
    [['192.168.1.20'], '192.168.1.20', ['192.168.1.20']],
    [['10.0.0.5', '192.168.1.20'], '192.168.1.20', ['192.168.1.20', '10.0.0.5']],
    [[], '127.0.0.1', []],
    [['10.0.0.5'], '127.0.0.1', ['10.0.0.5']],
    [['203.0.113.7', '172.16.0.2'], '203.0.113.7', ['172.16.0.2']], // a public address is never offered
    [['203.0.113.7'], '203.0.113.7', []],
  ];
  for (const [addresses, preferred, want] of cases) assert.deepEqual(stratumAddresses(addresses, preferred), want);
  const ranges = [
    ['10.255.0.1', true], ['172.16.0.1', true], ['172.31.255.255', true], ['192.168.0.1', true],
    ['172.15.0.1', false], ['172.32.0.1', false], ['192.169.0.1', false], ['11.0.0.1', false],
    ['100.64.0.1', false], ['127.0.0.1', false], ['169.254.1.1', false], ['8.8.8.8', false],
    ['10.0.0', false], ['10.0.0.256', false], ['fd00::1', false], ['', false],
  ];
  for (const [address, priv] of ranges) assert.equal(isPrivateIPv4(address), priv, address);
});

test('the firewall rule lets only the rigs\' /24 reach the bridge, in the platform\'s own tool', () => {
  assert.equal(firewallRule('192.168.1.20', 5555, 'Mozilla/5.0 (X11; Linux x86_64)'),
    'sudo ufw allow from 192.168.1.0/24 to any port 5555 proto tcp && sudo ufw deny 5555/tcp');
  assert.equal(firewallRule('10.0.0.5', 5555, 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)'),
    'New-NetFirewallRule -DisplayName "TALVO stratum" -Direction Inbound -Protocol TCP -LocalPort 5555 -RemoteAddress 10.0.0.0/24 -Action Allow');
});

test('the engine path hint is a path of the platform the page runs on', () => {
  const linux = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
  const windows = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0';
  assert.equal(enginePathHint('lolminer', linux), 'e.g. /opt/miners/lolMiner');
  assert.equal(enginePathHint('srbminer', windows), 'e.g. C:\\miners\\SRBMiner-MULTI.exe');
  assert.equal(enginePathHint('custom', linux), 'e.g. /opt/miners/your-miner');
});
