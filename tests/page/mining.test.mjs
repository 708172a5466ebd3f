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

test('custom arguments take values with replacement patterns and spaces literally', () => {
  const odd = { ...cfg, pass: "$& $' $$", worker: 'a b' };
  assert.deepEqual(poolArgs('custom', odd, '-p {pass} -u {user}'), ['-p', '$&', "$'", '$$', '-u', 'talvo:qqabc.a', 'b']);
  // {url} is filled before {user}: a url that spells a later placeholder gets it filled too
  assert.deepEqual(poolArgs('custom', { ...cfg, url: 'x{user}' }, '{url}'), [`x${user}`]);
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
