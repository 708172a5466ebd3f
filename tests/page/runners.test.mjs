// Model runner dialects: request URLs and bodies, reply reading, prompts, label choice and model detection.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RUNNERS, answerTask, closedPrompt, detectModel, openPrompt, runnerEntry } from '../../page/src/screens/earn/runners.js';

const BASE = 'http://127.0.0.1:11434';

/** A transport that records each request and answers with `reply` (a function of the request, or a value). */
function transport(reply) {
  const seen = [];
  const call = async (url, body, key) => {
    seen.push({ url, body: body === undefined ? undefined : JSON.stringify(body), key });
    const value = typeof reply === 'function' ? reply() : reply;
    if (value instanceof Error) throw value;
    return value;
  };
  return { seen, get: (url, key) => call(url, undefined, key), post: call };
}

const ollamaSays = (content) => ({ model: 'm', created_at: 'x', message: { role: 'assistant', content, images: null }, done: true });
const answerWith = (task, content) => answerTask(task, { entry: RUNNERS.ollama, base: BASE, key: '', model: 'm' }, transport(ollamaSays(content)).post);

test('closed tasks: the first label in the task order found in the lower-cased reply, else the first label, else "?"', async () => {
  const cases = [
    [['yes', 'no'], 'No.', 'no'],
    [['yes', 'no'], 'No, not yes', 'yes'],
    [['yes', 'no'], 'Yes, surely not no', 'yes'], // not the label said last either
    [['no', 'yes'], "I don't know", 'no'],
    [['Positive', 'Negative'], 'NEGATIVE', 'Negative'],
    [['cat', 'dog'], '', 'cat'],
    [['cat', 'dog'], undefined, 'cat'],
    [['cat', 'dog'], 'a bird', 'cat'],
    [['a', '', 'b'], 'b', 'a'],
    [['', 'b'], 'zzz', '?'],
  ];
  for (const [labels, content, want] of cases) {
    assert.equal(await answerWith({ ask: 'q', input: 'i', labels }, content), want, `${labels} / ${content}`);
  }
});

test('open tasks: the reply trimmed, the empty text when the content is missing', async () => {
  assert.equal(await answerWith({ ask: 'Summarise', input: 'x' }, '  A line.\n'), 'A line.');
  assert.equal(await answerWith({ ask: 'Summarise', input: 'x', labels: [] }, undefined), '');
});

test('prompts: three lines for a closed task; ask, two line feeds and input, trimmed, for an open one', () => {
  assert.equal(
    closedPrompt({ ask: 'Classify.', input: 'Great node', labels: ['positive', 'negative'] }),
    'Task: Classify.\nInput: Great node\nReply with exactly one of these labels and nothing else: positive, negative.',
  );
  assert.equal(closedPrompt({ labels: ['a'] }), 'Task: \nInput: \nReply with exactly one of these labels and nothing else: a.');
  assert.equal(openPrompt({ ask: 'Summarise' }), 'Summarise');
  assert.equal(openPrompt({ ask: ' Summarise', input: 'Text. ' }), 'Summarise\n\nText.');
  assert.equal(openPrompt({ input: 'only input' }), 'only input');
});

test('chat requests: URL by plain concatenation and the body members in order, for both dialects', async () => {
  const closed = { ask: 'A', input: 'I', labels: ['x'] };
  const open = { ask: 'A', input: 'I' };
  const closedMsg = '[{"role":"user","content":"Task: A\\nInput: I\\nReply with exactly one of these labels and nothing else: x."}]';
  const openMsg = '[{"role":"user","content":"A\\n\\nI"}]';
  const cases = [
    ['ollama', closed, 'http://h:1//api/chat', `{"model":"m1","stream":false,"options":{"temperature":0,"num_predict":30},"messages":${closedMsg}}`],
    ['ollama', open, 'http://h:1//api/chat', `{"model":"m1","stream":false,"options":{"temperature":0,"num_predict":700},"messages":${openMsg}}`],
    ['openai', closed, 'http://h:1//v1/chat/completions', `{"model":"m1","temperature":0,"max_tokens":24,"messages":${closedMsg}}`],
    ['openai', open, 'http://h:1//v1/chat/completions', `{"model":"m1","temperature":0,"max_tokens":700,"messages":${openMsg}}`],
  ];
  for (const [dialect, task, url, body] of cases) {
    const t = transport({});
    await answerTask(task, { entry: RUNNERS[dialect], base: 'http://h:1/', key: 'k', model: 'm1' }, t.post);
    assert.deepEqual(t.seen, [{ url, body, key: 'k' }], dialect);
  }
  // No model detected: the request names a null model.
  const t = transport({});
  await answerTask(open, { entry: RUNNERS.openai, base: 'b', key: '', model: null }, t.post);
  assert.match(t.seen[0].body, /^\{"model":null,/);
});

test('reply reading: extra members ignored, absent steps give the empty text, a wrong kind fails', async () => {
  const open = { ask: 'A' };
  const cases = [
    ['ollama', ollamaSays('hi'), 'hi'],
    ['ollama', { done: true }, ''],
    ['ollama', { message: null }, ''],
    ['ollama', { message: { role: 'assistant' } }, ''],
    ['ollama', { message: { content: 5 } }, TypeError],
    ['ollama', { message: { content: ['a'] } }, TypeError],
    ['openai', { id: 'c', choices: [{ index: 0, message: { content: 'hey' }, finish_reason: 'stop' }], usage: {} }, 'hey'],
    ['openai', { choices: [] }, ''],
    ['openai', { choices: {} }, ''],
    ['openai', { choices: [{ message: { content: null, tool_calls: [] } }] }, ''],
    ['openai', { choices: [{}] }, ''],
    ['openai', null, ''],
    ['openai', { choices: [{ message: { content: { text: 'x' } } }] }, TypeError],
  ];
  for (const [dialect, reply, want] of cases) {
    const run = answerTask(open, { entry: RUNNERS[dialect], base: 'b', key: '', model: 'm' }, transport(reply).post);
    if (want === TypeError) await assert.rejects(run, TypeError, JSON.stringify(reply));
    else assert.equal(await run, want, JSON.stringify(reply));
  }
  await assert.rejects(answerTask(open, { entry: RUNNERS.ollama, base: 'b', key: '', model: 'm' }, transport(new Error('refused')).post));
});

test('model detection: typed name only when the list answers, else the first listed name, else null', async () => {
  const tags = { models: [{ name: 'llama3:8b', size: 1 }, { name: 'qwen' }] };
  const cases = [
    ['ollama', tags, '', 'llama3:8b'],
    ['ollama', tags, 'mine', 'mine'],
    ['ollama', { models: [] }, '', null],
    ['ollama', { models: [] }, 'mine', 'mine'],
    ['ollama', {}, '', null],
    ['ollama', { models: [{ model: 'no-name' }, { name: 'named' }] }, '', 'named'],
    ['ollama', { models: 'llama' }, 'mine', null],
    ['ollama', new Error('refused'), 'mine', null],
    ['ollama', new SyntaxError('not JSON'), '', null],
    ['openai', { object: 'list', data: [{ id: 'phi-3', object: 'model' }] }, '', 'phi-3'],
    ['openai', { data: { id: 'x' } }, '', null],
    ['openai', tags, '', null],
  ];
  for (const [dialect, reply, typedName, want] of cases) {
    const model = await detectModel({ entry: RUNNERS[dialect], base: BASE, key: '', typedName }, transport(reply).get);
    assert.equal(model, want, `${dialect} ${JSON.stringify(reply)} typed "${typedName}"`);
  }
});

test('model list URLs keep a trailing slash of the base; an unknown selector value is the Ollama dialect', async () => {
  const t = transport({ models: [] });
  await detectModel({ entry: RUNNERS.ollama, base: 'http://127.0.0.1:11434/', key: 'k', typedName: '' }, t.get);
  await detectModel({ entry: RUNNERS.openai, base: 'http://localhost:1234', key: '', typedName: '' }, t.get);
  assert.deepEqual(t.seen.map((s) => [s.url, s.key]), [['http://127.0.0.1:11434//api/tags', 'k'], ['http://localhost:1234/v1/models', '']]);
  assert.equal(runnerEntry('lmstudio'), RUNNERS.ollama);
  assert.equal(runnerEntry('constructor'), RUNNERS.ollama);
  assert.equal(runnerEntry('openai'), RUNNERS.openai);
});
