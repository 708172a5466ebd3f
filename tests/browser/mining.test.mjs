// The mining screen in a plain browser (browser mode): settings work, starts name the desktop app,
// stops do nothing; and the endpoint copy tells the truth about the clipboard.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSuite } from '../lib/browser-suite.mjs';

const ADDRESS = 'talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme';
const suite = browserSuite();

const openMining = async (t) => (await suite.open(t, { hash: '#mining' })).page;

const toastOf = (page) => page.$eval('#toast', (el) => ({ cls: el.className, text: el.textContent }));
const fill = (page, values) =>
  page.evaluate((v) => Object.entries(v).forEach(([id, value]) => (document.getElementById(id).value = value)), values);

test('"Show ASIC settings" checks, stores and shows the settings without the host', async (t) => {
  const page = await openMining(t);
  await page.click('#mode-pool');
  const refusals = [
    [{ 'p-url': '  ', 'p-wallet': ADDRESS }, 'Enter the pool stratum URL.'],
    [{ 'p-url': 'stratum+tcp://p.example:1', 'p-wallet': '' }, 'Enter your TALVO payout address.'], // no wallet open
    [{ 'p-url': 'stratum+tcp://p.example:1', 'p-wallet': 'TALVO:qq' },
      'The payout address mixes capital and small letters. Copy the address again exactly as it was given.'],
    // A typo would pay every block to an address nobody holds.
    [{ 'p-url': 'stratum+tcp://p.example:1', 'p-wallet': `${ADDRESS.slice(0, -1)}${ADDRESS.endsWith('q') ? 'p' : 'q'}` },
      "The payout address's checksum does not match: a character is wrong. Copy the address again."],
  ];
  for (const [values, message] of refusals) {
    await fill(page, values);
    await page.click('#p-save');
    assert.deepEqual(await toastOf(page), { cls: 'toast show err', text: message });
    assert.equal(await page.evaluate(() => localStorage.getItem('talvo_pool_cfg')), null);
  }

  const url = 'stratum+tcp://<b>pool</b>.example:3333';
  await fill(page, { 'p-url': ` ${url} `, 'p-wallet': ADDRESS, 'p-worker': '', 'p-pass': '' });
  await page.click('#p-save');
  assert.deepEqual(await toastOf(page), { cls: 'toast show ok', text: 'Settings ready.' });
  assert.equal(await page.evaluate(() => localStorage.getItem('talvo_pool_cfg')), // never the password
    JSON.stringify({ url, wallet: ADDRESS, worker: 'rig1' }));
  const summary = await page.$eval('#p-summary', (el) => ({
    visible: el.checkVisibility(),
    title: el.querySelector('.k').textContent,
    rows: [...el.querySelectorAll('.kv')].map((row) => [...row.children].map((c) => c.textContent)),
    markup: el.querySelectorAll('b').length,
  }));
  assert.deepEqual(summary, {
    visible: true,
    title: 'Paste these into your ASIC (or GPU miner)',
    rows: [['URL', url], ['Worker / user', `${ADDRESS}.rig1`], ['Password', 'x']],
    markup: 0,
  });
});

test('start buttons name the desktop app; stop buttons do nothing', async (t) => {
  const page = await openMining(t);
  const noted = await page.$$eval('#tab-mining .desktop-only', (cards) => cards.map((c) => c.querySelector('.only-note') !== null));
  assert.deepEqual(noted, [true, true, true]);
  assert.deepEqual(await page.$$eval('#m-login-wrap, #p-browse', (els) => els.map((el) => el.hidden)), [true, true],
    'start at login and Browse are the desktop app\'s');
  const starts = [
    ['solo', 'm-gpu-start', 'Solo mining needs the desktop app.'],
    ['solo', 'm-asic-start', 'The ASIC stratum server needs the desktop app.'],
    ['pool', 'p-start', 'Running an engine needs the desktop app.'],
  ];
  for (const [view, id, message] of starts) {
    await page.click(`#mode-${view}`);
    await page.press(`#${id}`, 'Enter'); // marked disabled, yet a keyboard user still learns why
    assert.deepEqual(await toastOf(page), { cls: 'toast show err', text: message }, id);
    assert.equal(await page.isVisible('#tab-mining'), true, 'no wallet screen: the desktop check comes first');
  }

  const fresh = await openMining(t);
  for (const [view, id] of [['solo', 'm-gpu-stop'], ['solo', 'm-asic-stop'], ['pool', 'p-stop']]) {
    await fresh.click(`#mode-${view}`);
    await fresh.press(`#${id}`, 'Enter');
  }
  await fresh.waitForTimeout(200);
  assert.deepEqual(await toastOf(fresh), { cls: 'toast', text: '' });
  assert.equal(await fresh.textContent('#m-sync'), 'Not running', 'no poll runs in browser mode');
});

test('"Endpoint copied." only when the clipboard took the endpoint', async (t) => {
  const page = await openMining(t);
  await page.evaluate(() => {
    document.getElementById('m-stratum-box').hidden = false;
    document.getElementById('m-stratum-url').textContent = 'stratum+tcp://192.168.1.20:5555';
    window.copied = [];
    Object.defineProperty(navigator, 'clipboard', {
      value: {
        writeText: (text) =>
          window.refuse ? Promise.reject(new DOMException('denied', 'NotAllowedError')) : (window.copied.push(text), Promise.resolve()),
      },
    });
  });
  await page.evaluate(() => (window.refuse = true));
  await page.click('#m-stratum-copy');
  await page.waitForFunction(() => document.getElementById('toast').textContent !== '');
  assert.deepEqual(await toastOf(page), { cls: 'toast show err', text: 'Could not copy the endpoint. Select it and copy it by hand.' });

  await page.evaluate(() => (window.refuse = false));
  await page.click('#m-stratum-copy');
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Endpoint copied.');
  assert.equal(await page.$eval('#toast', (el) => el.className), 'toast show ok');
  assert.deepEqual(await page.evaluate(() => window.copied), ['stratum+tcp://192.168.1.20:5555']);
});
