// The explorer client against a small local server: retries, pauses, exact integers, failures.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import * as w from '../../page/wallet/wallet.js';

const SCALE = 0.1; // retry pauses shrink tenfold: 30/60 ms instead of 300/600 ms
const ADDR = 'talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy';
const ENC = '/addresses/talvo%3Aqqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy';

let server;
let answers; // path → queue of [status, body text] or 'hang'; the last entry repeats
let log;

before(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      log.push({ method: req.method, url: req.url, t: performance.now(), body, type: req.headers['content-type'] });
      const path = req.url.split('?')[0];
      const queue = answers[path] ?? [[404, '{}']];
      const answer = queue.length > 1 ? queue.shift() : queue[0];
      if (answer === 'hang') return;
      res.writeHead(answer[0], { 'Content-Type': 'application/json' });
      res.end(answer[1]);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  w.setExplorerBase(`http://127.0.0.1:${server.address().port}`);
  w.setDelayScale(SCALE);
});
after(() => {
  server.closeAllConnections();
  server.close();
});
beforeEach(() => { answers = {}; log = []; });

const gaps = () => log.slice(1).map((r, i) => r.t - log[i].t);

test('429 and 500 are retried after 300 then 600 ms', async () => {
  answers[ENC + '/balance'] = [[429, '{}'], [500, 'oops'], [200, '{"balance": 5}']];
  assert.equal(await w.getBalance(ADDR), 5n);
  assert.equal(log.length, 3);
  const [g1, g2] = gaps();
  assert.ok(g1 >= 300 * SCALE - 2 && g2 >= 600 * SCALE - 2, `pauses ${g1}, ${g2}`);
});

test('three failed attempts fail with the last error', async () => {
  answers[ENC + '/balance'] = [[429, '{}'], [502, '{}'], [500, '{}']];
  await assert.rejects(w.getBalance(ADDR), { message: 'HTTP 500' });
  answers[ENC + '/balance'] = [[200, 'not json']];
  await assert.rejects(w.getBalance(ADDR), SyntaxError);
});

test('balances are exact integers from numbers or digit strings', async () => {
  const cases = [
    ['{"balance":"123456789"}', 123456789n],
    ['{"balance":123456789}', 123456789n],
    ['{"balance":"18446744073709551615"}', 18446744073709551615n],
    ['{"balance": 18446744073709551615, "note": "9007199254740993"}', 18446744073709551615n],
  ];
  for (const [text, want] of cases) {
    answers[ENC + '/balance'] = [[200, text]];
    assert.equal(await w.getBalance(ADDR), want, text);
  }
});

test('balances refuse fractions, exponents, over-long digit strings and over-large answers', async () => {
  const refused = [
    '{"balance":1.5}',
    '{"balance":4503599627370496.5}', // a double rounds it to a whole number
    '{"balance":5.0}',
    '{"balance":1e3}',
    `{"balance":"${'1'.repeat(21)}"}`,
    '{"balance":"18446744073709551616"}', // 2^64: the network keeps amounts in 64 bits
    '{"balance":99999999999999999999}',
    `{"balance":${'1'.repeat(21)}}`,
    `{"balance":${'7'.repeat(300000)}}`, // BigInt's cost grows with the square of the length
    `{"balance":5,"pad":"${'x'.repeat(w.MAX_ANSWER_BYTES)}"}`,
  ];
  for (const text of refused) {
    answers[ENC + '/balance'] = [[200, text]];
    await assert.rejects(w.getBalance(ADDR), text.slice(0, 40));
  }
});

test('getBalanceRetry calls again after 350 ms × k', async () => {
  answers[ENC + '/balance'] = [[500, '{}'], [500, '{}'], [500, '{}'], [500, '{}'], [500, '{}'], [500, '{}'], [200, '{"balance":"7"}']];
  assert.equal(await w.getBalanceRetry(ADDR), 7n);
  assert.equal(log.length, 7);
  const g = gaps();
  assert.ok(g[2] >= 350 * SCALE - 2 && g[5] >= 700 * SCALE - 2, `pauses ${g}`);
});

test('getBalanceRetry gives up after six calls (18 requests)', async () => {
  answers[ENC + '/balance'] = [[503, '{}']];
  w.setDelayScale(0.01);
  try {
    await assert.rejects(w.getBalanceRetry(ADDR), { message: 'HTTP 503' });
  } finally {
    w.setDelayScale(SCALE);
  }
  assert.equal(log.length, 18);
});

test('coins: exact amounts and scores, script version defaults to 0', async () => {
  answers[ENC + '/utxos'] = [[200, JSON.stringify([
    { outpoint: { transactionId: 'aa'.repeat(32), index: 2 }, utxoEntry: { amount: '90071992547409930', blockDaaScore: 12, scriptPublicKey: { scriptPublicKey: '20' + '11'.repeat(32) + 'ac' } } },
    { outpoint: { transactionId: 'bb'.repeat(32), index: 0 }, utxoEntry: { amount: 5, blockDaaScore: '99', scriptPublicKey: { version: 1, scriptPublicKey: '51' } } },
  ]).replace('"90071992547409930"', '90071992547409930')]];
  const coins = await w.getUtxos(ADDR);
  assert.deepEqual(coins.map((c) => [c.outpoint.index, c.utxoEntry.amount, c.utxoEntry.blockDaaScore, c.utxoEntry.scriptPublicKey.version]),
    [[2, 90071992547409930n, 12n, 0], [0, 5n, 99n, 1]]);
});

test('DAG info and blue score', async () => {
  answers['/info/blockdag'] = [[200, '{"virtualDaaScore":"123456789012345678","difficulty":1.5e12,"blockCount":42}']];
  answers['/info/virtual-chain-blue-score'] = [[200, '{"blueScore":777}']];
  assert.deepEqual(await w.getDag(), { daa: 123456789012345678n, diff: 1.5e12, blocks: 42 });
  assert.equal(await w.getBlueScore(), 777);
  answers['/info/virtual-chain-blue-score'] = [[500, '{}']];
  assert.equal(await w.getBlueScore(), null);
});

test('history: query, and nothing after three failures', async () => {
  answers[ENC + '/full-transactions'] = [[200, '[{"transaction_id":"t1","block_time":1700000000000,'
    + '"outputs":[{"script_public_key_address":"a","amount":90071992547409931},{"script_public_key_address":"b"}],'
    + '"inputs":[{"previous_outpoint_address":"c","previous_outpoint_amount":"12"}]},{"transactionId":"t2"}]']];
  assert.deepEqual(await w.getHistory(ADDR, 30), [
    {
      transaction_id: 't1',
      block_time: 1700000000000,
      outputs: [{ script_public_key_address: 'a', amount: 90071992547409931n }, { script_public_key_address: 'b', amount: 0n }],
      inputs: [{ previous_outpoint_address: 'c', previous_outpoint_amount: 12n }],
    },
    { transactionId: 't2', outputs: [], inputs: [] },
  ]);
  assert.equal(log[0].url, ENC + '/full-transactions?limit=15&offset=30&resolve_previous_outpoints=light');
  log = [];
  answers[ENC + '/full-transactions'] = [[500, '{}']];
  assert.equal(await w.getHistory(ADDR, 0), null);
  assert.equal(log.length, 3);
});

test('each attempt has its own time-out', async () => {
  answers['/info/blockdag'] = ['hang'];
  await assert.rejects(w.apiGet('/info/blockdag', 50, 2));
  assert.equal(log.length, 2);
});

test('submit: one POST of the exact-integer body; status and answer passed back', async () => {
  const body = { transaction: { outputs: [{ amount: 2n ** 64n - 1n }] }, allowOrphan: false };
  answers['/transactions'] = [[200, '{"transactionId":"abc"}']];
  assert.deepEqual(await w.submitTx(body), { status: 200, data: { transactionId: 'abc' } });
  assert.deepEqual([log[0].method, log[0].type, log[0].body], ['POST', 'application/json', '{"transaction":{"outputs":[{"amount":18446744073709551615}]},"allowOrphan":false}']);
  answers['/transactions'] = [[500, 'upstream exploded']];
  assert.deepEqual(await w.submitTx(body), { status: 500, data: {} });
  answers['/transactions'] = [[400, '{"detail":"bad sig"}']];
  assert.deepEqual(await w.submitTx(body), { status: 400, data: { detail: 'bad sig' } });
  // The signing worker hands over the body's text, which goes out unchanged.
  answers['/transactions'] = [[200, '{"transactionId":"abc"}']];
  assert.deepEqual(await w.submitTx(w.bjson(body)), { status: 200, data: { transactionId: 'abc' } });
  assert.equal(log[3].body, log[0].body);
  assert.equal(log.length, 4);
});

test('submit: cut off after its time limit, and its answer capped like every other', { timeout: 10000 }, async () => {
  const body = { transaction: {}, allowOrphan: false };
  answers['/transactions'] = ['hang'];
  await assert.rejects(w.submitTx(body, 50), { message: w.SUBMIT_TIMED_OUT });
  answers['/transactions'] = [[200, `{"transactionId":"abc","pad":"${'x'.repeat(w.MAX_ANSWER_BYTES)}"}`]];
  await assert.rejects(w.submitTx(body), { message: 'Explorer answer too large' });
  assert.equal(log.length, 2);
});

test('exact JSON reading: unsafe integer literals and whole-valued fractions outside strings become their text', () => {
  const cases = [
    ['{"a":9007199254740991,"b":9007199254740992}', { a: 9007199254740991, b: '9007199254740992' }],
    ['{"s":"x\\" 12345678901234567890 \\\\","n":-12345678901234567890}', { s: 'x" 12345678901234567890 \\', n: '-12345678901234567890' }],
    ['[12345678901234567.5, 1e21, 1.25e6, 2.0, 0.5, 1e-3, "1.0"]', ['12345678901234567.5', '1e21', '1.25e6', '2.0', 0.5, 1e-3, '1.0']],
    // Where such a literal may stand: the start, after a delimiter and white space.
    ['12345678901234567890', '12345678901234567890'],
    [' \n2.0', '2.0'],
    ['{"a":\n\t-1E3}', { a: '-1E3' }],
    ['[1,\r\n 9007199254740993]', [1, '9007199254740993']],
    // Letters, hex and digits in strings, safe integers: read as JSON.parse reads them.
    ['{"id":"0e9f1234567890123456","e":true,"n":[1234567890123456789e0]}', { id: '0e9f1234567890123456', e: true, n: ['1234567890123456789e0'] }],
    ['{"id":"0e9f","time":1765000000000,"amount":-123456789012345}', { id: '0e9f', time: 1765000000000, amount: -123456789012345 }],
  ];
  for (const [text, value] of cases) assert.deepEqual(w.parseExactJson(text), value, text);
  assert.throws(() => w.parseExactJson('{"a":12345678901234567890'), SyntaxError);
  assert.throws(() => w.exactInt('-5'));
  assert.throws(() => w.exactInt(2 ** 60));
  assert.equal(w.exactInt('18446744073709551615'), w.U64_MAX);
  for (const over of ['18446744073709551616', w.U64_MAX + 1n]) assert.throws(() => w.exactInt(over), /64-bit/);
});
