// Resume on launch with a fake host: the roles that ran at the last quit start again with the same
// arguments, the miners only once a wallet is open, the pool engine never with a password that was not
// kept; and the record follows starts and stops.
import assert from 'node:assert/strict';
import { test } from 'node:test';

// The status polls the resume starts keep running: their timers must not hold the test process open.
const realSetInterval = setInterval;
globalThis.setInterval = (fn, ms) => realSetInterval(fn, ms).unref();
const calls = [];
const store = new Map();
globalThis.localStorage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k) };
globalThis.__HOST__ = {
  core: {
    invoke: async (name, args) => {
      calls.push([name, args]);
      if (name.startsWith('start')) return 'started';
      if (name === 'log_tail') return '';
      // Every child started here keeps running: none of them is seen ending, so none is relaunched.
      return name === 'mining_status' ? { miner: true, stratum: true, pool: true } : { running: true };
    },
  },
};
const { resumeOnLaunch, onResumeNotes, RESUME_TEXTS } = await import('../../page/src/state/resume.js');
const { stopChild } = await import('../../page/src/state/children.js');
const { runningRecord } = await import('../../page/src/state/running-record.js');
const { storeMiningSettings } = await import('../../page/src/state/mining-settings.js');
const { setAccount } = await import('../../page/src/state/account.js');
const { stopMiner } = await import('../../page/src/host/commands.js');

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const starts = () => calls.filter(([name]) => name.startsWith('start')).map(([name, args]) => [name, args]);

test('resume: off by default; on, the node at once, the miners once a wallet opens, with the same arguments', async () => {
  const ran = {
    node: { mode: 'local' },
    miner: { address: 'talvo:qqminer' },
    stratum: {},
    pool: { path: '/opt/miners/lolMiner', args: ['--pool', 'stratum+tcp://p:1', '--pass', 'x'] },
  };
  store.set('talvo_running', JSON.stringify(ran));
  let notes = [];
  onResumeNotes((n) => (notes = n));

  await resumeOnLaunch();
  assert.deepEqual(starts(), [], 'off unless chosen');
  assert.deepEqual(runningRecord(), {}, 'a launch without resume still ends the old record');

  store.set('talvo_running', JSON.stringify(ran));
  storeMiningSettings({ resume: true });
  await resumeOnLaunch();
  await settle();
  assert.deepEqual(starts(), [['start_node', { archival: false }]]);
  assert.deepEqual(notes, [RESUME_TEXTS.resumed(['node']), RESUME_TEXTS.waitWallet]);

  setAccount({ primaryAddr: 'talvo:qqwallet' });
  await settle();
  assert.deepEqual(starts().slice(1), [
    ['start_solo_miner', { address: 'talvo:qqminer' }],
    ['start_stratum', {}],
    ['start_pool_miner', { engine: '/opt/miners/lolMiner', args: ['--pool', 'stratum+tcp://p:1', '--pass', 'x'], password: null }],
  ]);
  assert.deepEqual(notes, [RESUME_TEXTS.resumed(['node', 'miner', 'stratum', 'pool'])]);
  assert.deepEqual(Object.keys(runningRecord()).sort(), ['miner', 'node', 'pool', 'stratum']);

  // Once per launch: a lock and a later unlock start nothing again.
  setAccount(null);
  setAccount({ primaryAddr: 'talvo:qqwallet' });
  await settle();
  assert.equal(starts().length, 4);

  // A stop on purpose: not resumed next time.
  await stopChild('miner', stopMiner);
  assert.equal('miner' in runningRecord(), false);
});

test('resume: only what ran at the last quit, never a role of an older session', async () => {
  calls.length = 0;
  // Four roles ran, then a launch without resume started two of them; the next launch resumes two.
  store.set('talvo_running', JSON.stringify({ node: { mode: 'local' }, miner: { address: 'talvo:qqa' }, stratum: {}, pool: { path: '/x', args: [] } }));
  storeMiningSettings({ resume: false });
  await resumeOnLaunch();
  const { recordRunning } = await import('../../page/src/state/running-record.js');
  recordRunning('node', { mode: 'public-pruned' });
  recordRunning('miner', { address: 'talvo:qqb' });
  storeMiningSettings({ resume: true });
  let notes = [];
  onResumeNotes((n) => (notes = n));
  await resumeOnLaunch(); // a wallet is open from the test before
  await settle();
  assert.deepEqual(starts(), [
    ['start_network_node', { archival: false }],
    ['start_solo_miner', { address: 'talvo:qqb' }],
  ]);
  assert.deepEqual(notes, [RESUME_TEXTS.resumed(['node', 'miner'])]);
});

test('resume: a pool engine whose password was not kept is not started, and the page says why', async () => {
  calls.length = 0;
  store.set('talvo_running', JSON.stringify({ pool: { path: '/opt/miners/x', needsPassword: true } }));
  let notes = [];
  onResumeNotes((n) => (notes = n));
  await resumeOnLaunch(); // a wallet is open from the test before
  await settle();
  assert.deepEqual(starts(), []);
  assert.deepEqual(notes, [RESUME_TEXTS.poolPassword]);
});
