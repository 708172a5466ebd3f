// Desktop notifications: sent only after the user chose them and the window allowed them, never with
// anything secret-shaped in them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { looksSecret, notify, notifyChoice, notifyPayment, setNotify, setNotifyAmounts } from '../../page/src/lib/notify.js';

function fakeWindow(permission) {
  const store = new Map();
  globalThis.localStorage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)) };
  const sent = [];
  globalThis.Notification = class {
    static permission = permission;
    static requestPermission = async () => {
      globalThis.Notification.permission = 'granted';
      return 'granted';
    };
    constructor(title, { body }) {
      sent.push([title, body]);
    }
  };
  return sent;
}

test('nothing is sent before the user chooses, after "No thanks", or while the window refuses', async () => {
  const cases = [
    ['not chosen', 'granted', null, 0],
    ['chosen off', 'granted', false, 0],
    ['window refused', 'denied', true, 0],
    ['chosen on, allowed', 'granted', true, 1],
    ['chosen on, asked now', 'default', true, 1], // choosing asks the window, which the host allows
  ];
  for (const [name, permission, choice, count] of cases) {
    const sent = fakeWindow(permission);
    if (choice !== null) await setNotify(choice);
    notify('Block found', 'Your miner found a block.');
    assert.equal(sent.length, count, name);
    assert.equal(notifyChoice(), choice === null ? null : choice ? 'on' : 'off', name);
  }
});

test('a payment notification names the amount only when the user turned amounts on', async () => {
  const cases = [
    ['not chosen', null, 'A payment arrived in your wallet.'],
    ['turned off', false, 'A payment arrived in your wallet.'],
    ['turned on', true, '12.5 TVO arrived in your wallet.'],
  ];
  for (const [name, amounts, body] of cases) {
    const sent = fakeWindow('granted');
    await setNotify(true);
    if (amounts !== null) setNotifyAmounts(amounts);
    assert.equal(notifyPayment('12.5 TVO'), true, name);
    assert.deepEqual(sent, [['Payment received', body]], name);
  }
});

test('text that looks like a key or a recovery phrase is never sent', async () => {
  const phrase = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
  const cases = [
    [`key ${'ab'.repeat(32)}`, true],
    ['xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi', true],
    [phrase, true],
    ['The solo miner stopped after 5 crashes in 10 minutes and is not restarted. Its log is on the Mining screen.', false],
    ['12.5 TVO arrived in your wallet.', false],
  ];
  for (const [text, secret] of cases) assert.equal(looksSecret(text), secret, text);
  const sent = fakeWindow('granted');
  await setNotify(true);
  assert.equal(notify('Payment received', phrase), false);
  assert.deepEqual(sent, []);
});
