// What the node cards show for node_status answers: the sync bar, the network node tick and the
// reachability verdict.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { networkNodeCard, nodeDetail, nodeDownCard } from '../../page/src/screens/dashboard/node-card.js';
import { nodeView, reachText, reachVerdict } from '../../page/src/screens/network/node-view.js';
import { syncProgress } from '../../page/src/lib/sync-progress.js';

const run = (detail, extra = {}) => ({ running: true, synced: false, detail, mode: 'local', uptimeSecs: 5, ...extra });

test('sync bar: the phase and how far the bar is filled, following the node through its sync', () => {
  const cases = [
    [null, null],
    [{ running: false, synced: false, detail: '', mode: 'public-pruned', uptimeSecs: 70 }, null],
    [run(''), { phase: 'starting', fraction: 0 }],
    [run('validating proof'), { phase: 'proof', fraction: 0 }],
    [run('0% headers'), { phase: 'headers', fraction: 0.05 }],
    [run('50% headers'), { phase: 'headers', fraction: 0.35 }],
    [run('100% headers'), { phase: 'headers', fraction: 0.65 }],
    [run('12%% headers'), { phase: 'headers', fraction: 0.05 + 0.6 * 0.12 }], // "headers (12%)" in the log
    [run('37.5% headers'), { phase: 'headers', fraction: 0.05 + 0.6 * 0.375 }],
    [run('% headers'), { phase: 'headers', fraction: 0.05 }],
    [run('55 left% headers'), { phase: 'headers', fraction: 0.05 + 0.6 * 0.55 }],
    [run('250% headers'), { phase: 'headers', fraction: 0.65 }], // never past its own slice
    [run('downloading state'), { phase: 'state', fraction: 0.65 }],
    [run('resolving virtual'), { phase: 'virtual', fraction: 0.85 }],
    [run('', { synced: true }), { phase: 'synced', fraction: 1 }],
    [run('some future phase'), { phase: 'starting', fraction: 0 }],
  ];
  for (const [status, want] of cases) {
    const got = syncProgress(status);
    if (want === null) {
      assert.equal(got, null, JSON.stringify(status));
      continue;
    }
    assert.equal(got.phase, want.phase, JSON.stringify(status));
    assert.ok(Math.abs(got.fraction - want.fraction) < 1e-9, `${JSON.stringify(status)}: ${got.fraction}`);
  }
  // The bar only moves forward while the node walks through its phases in order.
  const walk = ['validating proof', '10% headers', '90% headers', 'downloading state', 'resolving virtual'];
  const fractions = [...walk.map((d) => syncProgress(run(d)).fraction), syncProgress(run('', { synced: true })).fraction];
  assert.deepEqual([...fractions].sort((a, b) => a - b), fractions);
});

test('node tick: state, dots, uptime, detail, mode and the dashboard card for each kind of answer', () => {
  const off = 'Off. Choose a node type below to start contributing.';
  const pub = 'Your node is public and helping the network.';
  const alone = 'Your node is public, but no peer is connected yet: it helps the network once peers connect.';
  const loc = 'Node is running locally for mining. Start a public node here to also help decentralize.';
  const cases = [
    // answer, [state, dot, uptime, detail, mode, dash, dashDot], peers (8 unless given)
    [null, ['Not running', 'r', '-', off, '-', 'Off', 'r']],
    [{ running: false, synced: false, detail: '', mode: '', uptimeSecs: 0 }, ['Not running', 'r', '-', off, '-', 'Off', 'r']],
    // a node that ended by itself keeps its recorded mode
    [{ running: false, synced: false, detail: '', mode: 'public-archival', uptimeSecs: 90 }, ['Not running', 'r', '-', off, 'Archival · public', 'Off', 'r']],
    [run('', { mode: 'public-pruned', synced: true, uptimeSecs: 3600 }), ['Synced', 'g', '1h 0m', pub, 'Public', 'Public · synced', 'g']],
    [run('37% headers', { mode: 'public-pruned', uptimeSecs: 61 }), ['Syncing · 37% headers', 'a', '1m', pub, 'Public', 'Public · syncing', 'a']],
    [run('', { mode: 'public-archival' }), ['Syncing…', 'a', '5s', pub, 'Archival · public', 'Public · syncing', 'a']],
    [run('', { mode: 'local', synced: true }), ['Running (local, for mining)', 'g', '5s', loc, 'Local (mining)', 'Local', 'a']],
    [run('resolving virtual', { mode: 'local' }), ['Running (local, for mining)', 'a', '5s', loc, 'Local (mining)', 'Local', 'a']],
    [run('', { mode: '' }), ['Running (local, for mining)', 'a', '5s', loc, '-', 'Local', 'a']],
    // no peer: never synced or helping; an unknown count claims no help
    [run('', { mode: 'public-pruned', synced: true }), ['Waiting for peers', 'a', '5s', alone, 'Public', 'Public · synced', 'g'], 0],
    [run('', { mode: 'public-pruned', synced: true }), ['Synced', 'g', '5s', 'Your node is public.', 'Public', 'Public · synced', 'g'], null],
  ];
  for (const [status, [state, dot, uptime, detail, mode, dash, dashDot], peers = 8] of cases) {
    assert.deepEqual(nodeView(status, peers), { state, dot, uptime, detail, mode }, JSON.stringify(status));
    assert.deepEqual(networkNodeCard(status), { text: dash, dot: dashDot }, JSON.stringify(status));
  }
});

test('reachability: unknown without a public address, reachable when it is the LAN address, else behind NAT', () => {
  const cases = [
    ['192.168.1.20', '', 'unknown'],
    ['127.0.0.1', '', 'unknown'],
    ['203.0.113.7', '203.0.113.7', 'Public IP · reachable'],
    ['192.168.1.20', '203.0.113.7', 'Behind NAT · forward 22111'],
  ];
  for (const [lan, pub, verdict] of cases) assert.equal(reachVerdict(lan, pub), verdict, `${lan} / ${pub}`);
});

test('the dashboard node card\'s detail line says which node runs, and offers mining only while none does', () => {
  const off = 'Wallet runs on the public network. Start mining to run a full node.';
  const cases = [
    [null, off],
    [{ running: false, mode: 'local' }, off],
    [run('', { synced: true }), 'A full node runs on this machine for mining.'],
    [run('50% headers', { mode: 'public-archival' }), 'A public full node runs on this machine (Network screen).'],
  ];
  for (const [status, detail] of cases) assert.equal(nodeDetail(status), detail, JSON.stringify(status));
});

test('the dashboard node card says what the watchdog does with a node that stopped by itself, as the mining card does', () => {
  const now = 1_000_000;
  const base = { restarts: 0, lastEndAt: now - 1000, restartAt: null, reason: 'lost the database lock' };
  const cases = [
    [{ running: false }, { ...base, phase: 'restarting', restartAt: now + 30_000 },
      { text: 'Restarting in 30 s', dot: 'a', detail: 'The node stopped by itself (lost the database lock). Restarting in 30 s.' }],
    [null, { ...base, phase: 'gaveUp' },
      { text: 'Stopped: crashed', dot: 'r', detail: 'The node stopped after 5 crashes in 10 minutes: lost the database lock' }],
    [undefined, { ...base, phase: 'crashed', reason: '' },
      { text: 'Stopped: crashed', dot: 'r', detail: 'The node stopped by itself and is not restarted.' }],
    [run('', { synced: true }), { ...base, phase: 'restarting', restartAt: now + 30_000 }, null], // it runs again already
    [{ running: false }, { ...base, phase: 'idle' }, null],
    [{ running: false }, { ...base, phase: 'failed' }, null],
  ];
  for (const [status, state, card] of cases) assert.deepEqual(nodeDownCard(status, state, now), card, `${JSON.stringify(status)} ${state.phase}`);
});

test('the reachability line agrees with the peer count', () => {
  const cases = [
    ['Public IP · reachable', 5, 'Public IP · reachable'],
    ['Public IP · reachable', 0, 'Public IP · no peers yet'],
    ['Behind NAT · forward 22111', 0, 'Behind NAT · forward 22111'],
    ['Behind NAT · forward 22111', 3, 'Behind NAT · inbound peers need port 22111 forwarded'],
    ['Behind NAT · forward 22111', null, 'Behind NAT · forward 22111'],
    ['unknown', 0, 'unknown'],
  ];
  for (const [verdict, peers, text] of cases) assert.equal(reachText(verdict, peers), text, `${verdict} / ${peers}`);
});
