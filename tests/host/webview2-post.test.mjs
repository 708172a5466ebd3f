// The Windows shell's way to post from the page (kWebView2Post of host/bridge/page_scripts.h), run on a
// stand-in of WebView2's one message stream: each channel's texts go out numbered, and each answer
// settles its own call whatever the order, channel or shape of the host's messages.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const header = readFileSync(new URL('../../host/bridge/page_scripts.h', import.meta.url), 'utf8');
const source = header.match(/kWebView2Post = R"JS\(([\s\S]*?)\)JS";/)[1];

function webview() {
  const listeners = [];
  const view = {
    sent: [],
    postMessage: (text) => view.sent.push(JSON.parse(text)),
    addEventListener: (type, listener) => type === 'message' && listeners.push(listener),
    answer: (data) => listeners.forEach((listener) => listener({ data })),
  };
  const connect = new Function('window', `return (${source});`)({ chrome: { webview: view } });
  return { view, connect };
}

const settled = (promise) => Promise.race([promise.then((value) => ({ value })), new Promise((r) => setImmediate(() => r('waiting')))]);

test('each call is numbered on its channel and settled by its own answer only', async () => {
  const { view, connect } = webview();
  const command = connect('talvoCommand');
  const link = connect('talvoOpenLink');
  const first = command('{"name":"a"}');
  const second = command('{"name":"b"}');
  const opened = link('https://talvo.example');
  assert.deepEqual(view.sent, [
    { channel: 'talvoCommand', id: 1, text: '{"name":"a"}' },
    { channel: 'talvoCommand', id: 2, text: '{"name":"b"}' },
    { channel: 'talvoOpenLink', id: 1, text: 'https://talvo.example' },
  ]);

  view.answer({ channel: 'talvoOpenLink', id: 2, text: 'x' });  // no such call on that channel
  view.answer({ channel: 'talvoCommand', id: 2, text: 'second' });  // out of order
  assert.equal(await settled(first), 'waiting');
  assert.deepEqual(await settled(second), { value: 'second' });
  view.answer({ channel: 'talvoCommand', id: 2, text: 'again' });  // answered already: ignored
  view.answer({ channel: 'talvoCommand', id: 1, text: 7 });  // not text: no answer
  assert.deepEqual(await settled(first), { value: null });

  for (const stray of [null, 'text', { id: 1 }, { channel: 'talvoOpenLink' }]) view.answer(stray);
  assert.equal(await settled(opened), 'waiting');
  view.answer({ channel: 'talvoOpenLink', id: 1, text: null });
  assert.deepEqual(await settled(opened), { value: null });
});
