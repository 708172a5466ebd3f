// The network node screen in the real window with the stand-in node: switching the one node between
// modes, the figures of a public node, stop, the archival disk question, and the node log offered
// when a node does not start or ends by itself.
import assert from 'node:assert/strict';
import { statfsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { fmtUptime } from '../../page/src/lib/format.js';
import { reachVerdict } from '../../page/src/screens/network/node-view.js';
import { chartLineSpan, childProcesses, missingPrerequisite, waitFor } from '../lib/webdriver.mjs';
import { windowSuite } from '../lib/window-suite.mjs';

const skip = missingPrerequisite();
// The shared-memory renderer paints under Xvfb: real pixels for the chart check.
const STANDIN_PACE = { TALVOD_STEP_MS: '60', TALVOD_PEERS: '3', TALVOD_INBOUND_PEERS: '2', WEBKIT_DISABLE_DMABUF_RENDERER: '1' };

/** The node processes of window `w` (a child still in exec has no arguments yet). */
const nodesOf = (w) => childProcesses(w.session.hostPid).filter((p) => p.args[0]?.endsWith('/talvod'));

describe('network node screen with the stand-in node', { skip }, () => {
  const w = windowSuite({ env: STANDIN_PACE });
  w.nodes = () => nodesOf(w);

  test('a public node replaces the local mining node: stop, a 900 ms pause, then the start', async () => {
    assert.deepEqual(await w.session.invoke('start_node', { archival: false }), { ok: true, value: 'started' });
    await w.session.click('#nav-network');
    await w.waitText('nn-state', 'Running (local, for mining)');
    assert.equal(await w.text('nn-mode'), 'Local (mining)');
    assert.equal(await w.text('d-nn'), 'Local');
    const [local] = w.nodes();
    assert.ok(!local.args.some((a) => a.startsWith('--listen')), 'the local node has no peer listener');

    // Watch the node processes while the page stops one and starts the other. The old node runs at
    // least until the click: it may be gone before the watcher's first look.
    let lastOld = Date.now();
    let firstNew = 0;
    const watch = setInterval(() => {
      const now = Date.now();
      const seen = w.nodes();
      if (seen.some((p) => p.pid === local.pid)) lastOld = now;
      if (!firstNew && seen.some((p) => p.pid !== local.pid)) firstNew = now;
    }, 10);
    try {
      await w.session.click('#nn-start');
      // Mining uses the running node: restarting it as a public one is asked first.
      assert.match(await w.session.answerQuestion(true), /^The node that mining uses runs now\. Starting a public node restarts it/);
      await waitFor(() => firstNew, 10000, 'the public node');
    } finally {
      clearInterval(watch);
    }
    const gap = firstNew - lastOld;
    assert.ok(gap >= 880 && gap < 4000, `the new node started ${gap} ms after the old one ended`);
    const [pub] = w.nodes();
    assert.ok(pub.args.includes('--listen=0.0.0.0:22111'), pub.args.join(' '));
    assert.ok(pub.args.some((a) => a.startsWith('--appdir=') && a.endsWith('/node')), 'the pruned node shares the local node\'s database');
    assert.equal(await w.text('toast'), 'Public node starting.');
    await w.waitText('nn-mode', 'Public');
    assert.equal(await w.session.execute("return document.getElementById('nn-node-log').hidden"), true,
      'a planned restart is no stop to report');
  });

  test('the public node syncs, and shows its peers, uptime, sync bar and reachability', async (t) => {
    await w.waitText('nn-state', 'Synced');
    assert.equal(await w.text('nn-mode'), 'Public');
    assert.equal(await w.text('nn-detail'), 'Your node is public and helping the network.');
    assert.equal(await w.text('d-nn'), 'Public · synced');
    const dots = await w.session.execute("return ['nn-dot', 'd-nn-dot'].map((id) => document.getElementById(id).className)");
    assert.deepEqual(dots, ['dot g', 'dot g']);
    const bar = await w.session.execute("const b = document.getElementById('nn-sync-bar'); return [b.hidden, b.value, b.dataset.phase]");
    assert.deepEqual(bar, [false, 1, 'synced']);
    // The dashboard's and Mining's node cards follow the same node through the node sync poll.
    const readBars = "return ['d-sync-bar', 'm-sync-bar'].map((id) => document.getElementById(id)).map((b) => [b.hidden, b.value])";
    await waitFor(async () => JSON.stringify(await w.session.execute(readBars)) === '[[false,1],[false,1]]', 6000, 'the other sync bars');

    // Three outbound peers and two inbound ones that come once the node is synced.
    await waitFor(async () => (await w.session.invoke('node_peers', {})).value === 5, 10000, 'five peers');
    await w.session.click('#nav-network'); // opening the screen again ticks both polls at once
    await w.waitText('nn-peers', '5');
    const chart = await w.session.execute("return document.getElementById('nn-peer-chart').getAttribute('aria-label')");
    assert.match(chart, /^Peers, last 30 min: now 5, peak 5$/);
    // The next peer count (15 s on) draws a line 15 s long in a chart of the last 30 minutes: a sliver
    // that ends at the right edge ("now").
    await waitFor(async () => (await chartLineSpan(w.session, 'nn-peer-chart'))?.from < 0.995, 20000, 'the peers line');
    const line = await chartLineSpan(w.session, 'nn-peer-chart');
    assert.ok(line.to > 0.99 && line.from > 0.95, `the line from ${line.from} to ${line.to} of the width`);

    // The uptime of the last tick (at most one period old) in the uptime text.
    const uptime = await w.text('nn-uptime');
    const { value: status } = await w.session.invoke('node_status', {});
    const recent = [0, 1, 2, 3, 4, 5].map((back) => fmtUptime(status.uptimeSecs - back));
    assert.ok(recent.includes(uptime), `uptime ${uptime} for ${status.uptimeSecs} s`);

    await w.screenshot(t, 'network-public-node');

    const lan = (await w.session.invoke('lan_ip', {})).value;
    const pub = (await w.session.invoke('public_ip', {})).value;
    await w.waitText('nn-reach', reachVerdict(lan, pub));
  });

  test('Stop ends the node whatever its mode and shows it stopped at once', async () => {
    await w.session.click('#nn-stop');
    await w.waitText('toast', 'Node stopped.');
    await w.waitText('nn-state', 'Not running', 2000); // the stop's own tick, not the next period
    // Reachability speaks of the node's peer port: nothing to say once no node listens there.
    assert.deepEqual([await w.text('d-nn'), await w.text('nn-uptime'), await w.text('nn-mode'), await w.text('nn-reach')], ['Off', '-', '-', '-']);
    await waitFor(() => w.nodes().length === 0, 5000, 'the node to end');
    assert.equal(await w.session.execute("return document.getElementById('nn-node-log').hidden"), true, 'our own stop is no failure');
  });

  test('archival: the disk reading, a declined question starts nothing, an accepted one starts the archival node', async () => {
    await w.session.click('#nn-seg-archival');
    const { bavail, bsize } = statfsSync(w.home.data);
    const gb = (bavail * bsize) / 1e9;
    const disk = await waitFor(async () => ((await w.text('nn-disk')) !== 'checking…' ? w.text('nn-disk') : null), 5000, 'the disk reading');
    const shownGb = Number(disk.replace(/ GB$/, '').replaceAll(',', ''));
    assert.ok(Math.abs(shownGb - gb) <= 1, `${disk} for ${gb} GB`);
    if (gb >= 600) return; // a drive this large asks nothing; the question needs a smaller one

    await w.session.click('#nn-start');
    const question = await w.session.answerQuestion(false);
    assert.match(question, /^Archival needs about 600 GB free and this drive has about \d+ GB\. Start anyway\?$/);
    assert.ok(Math.abs(Number(/about (\d+) GB\./.exec(question)[1]) - gb) <= 1, question);
    await new Promise((ok) => setTimeout(ok, 1500));
    assert.equal(w.nodes().length, 0, 'declining starts nothing');
    assert.equal(await w.text('toast'), 'Node stopped.', 'and shows no toast of its own');

    await w.session.click('#nn-start');
    await w.session.answerQuestion(true);
    await w.waitText('toast', 'Archival node starting. The full sync will take a while.');
    const [node] = await waitFor(() => w.nodes().length && w.nodes(), 5000, 'the archival node');
    assert.ok(node.args.includes('--archival') && node.args.some((a) => a.endsWith('/node-archival')), node.args.join(' '));
    await w.waitText('nn-mode', 'Archival · public');
    await w.session.click('#nn-stop');
    await waitFor(() => w.nodes().length === 0, 5000, 'the node to end');
  });
});

describe('a node that does not start offers its log', { skip }, () => {
  const w = windowSuite({ env: STANDIN_PACE, copy: true }); // no node program in the copy's tool folder

  const notice = () =>
    w.session.execute(`const n = document.getElementById('nn-node-log');
      return n.hidden ? null : [n.querySelector('span').textContent, n.querySelector('button').textContent]`);
  const shownLog = async () => {
    await w.session.execute("document.querySelector('#nn-node-log button').click()");
    return waitFor(async () => {
      const text = await w.session.execute("return document.querySelector('#nn-node-log pre').textContent");
      return text !== 'Reading the log…' && text;
    }, 5000, 'the log');
  };

  test('a start the host refuses: the error toast and the node log', async () => {
    await w.session.click('#nav-network');
    await w.session.click('#nn-start'); // no node program in this host's tool folder
    await waitFor(async () => (await w.text('toast')).startsWith('Node error: '), 10000, 'the error toast');
    assert.deepEqual(await notice(), ['The node did not start.', 'Show log']);
    assert.match(await shownLog(), /^could not start: No such file or directory \(os error 2\)\ncommand: '\S+\/bin\/talvod' /);
  });

  test('a node that ends by itself right after its start: the notice, and its reason in the log', async () => {
    writeFileSync(join(w.tools, 'bin', 'talvod'), '#!/bin/sh\necho "talvod: the database in $1 is damaged, cannot open it" >&2\nexit 1\n', { mode: 0o755 });
    await w.session.click('#nn-start');
    await w.waitText('toast', 'Public node starting.');
    // The notice of the refused start gives way to the one of the node that ended, with its last line.
    await waitFor(async () => /^The node stopped by itself/.test((await notice())?.[0]), 10000, 'the notice');
    const [text, button] = await notice();
    assert.match(text, /^The node stopped by itself \(exited with status 1 — talvod: the database in \S+ is damaged, cannot open it\)\. Restarting in \d+ s\.$/);
    assert.equal(button, 'Show log');
    assert.match(await shownLog(), /talvod: the database in --appdir=\S+\/node is damaged, cannot open it/);
  });
});
