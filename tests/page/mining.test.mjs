import assert from 'node:assert/strict';
import { test } from 'node:test';
import { parseHashRate } from '../../page/src/lib/format.js';
import { poolArgs } from '../../page/src/screens/mining/index.js';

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
