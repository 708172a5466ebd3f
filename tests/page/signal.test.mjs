// A page event's off switch: an unsubscribed listener hears nothing more, and one that unsubscribes
// (itself or another) while an event is told does not make the others miss it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { signal } from '../../page/src/lib/signal.js';

test('off stops one subscription only, also when it comes during an emit', () => {
  const event = signal();
  const heard = [];
  const offA = event.on((v) => heard.push(`a${v}`));
  const offSelf = event.on((v) => {
    heard.push(`self${v}`);
    offSelf();
  });
  const twice = (v) => heard.push(`t${v}`);
  const offT1 = event.on(twice);
  event.on(twice);
  event.on((v) => v === 1 && offA());
  event.emit(1);
  offT1();
  event.emit(2);
  assert.deepEqual(heard, ['a1', 'self1', 't1', 't1', 't2']);
});
