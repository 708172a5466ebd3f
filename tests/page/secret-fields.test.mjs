// A spell checker or autocomplete may keep or send what a field holds: never a secret. Every field
// that holds one (a password, "Show password" or not, the phrase or key to import, the pool password,
// a runner's API key) turns them off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const markup = readFileSync(new URL('../../page/index.html', import.meta.url), 'utf8');
const OFF = { autocomplete: 'off', spellcheck: 'false', autocapitalize: 'off', autocorrect: 'off' };
const SECRET_IDS = ['w-impkey', 'p-pass', 'earn-key'];

function fields() {
  return [...markup.matchAll(/<(input|textarea)\b([^>]*)>/g)].map(([, , attrs]) =>
    Object.fromEntries([...attrs.matchAll(/([\w-]+)="([^"]*)"/g)].map(([, name, value]) => [name, value])));
}

test('every field that holds a secret has spell checking, autocomplete and corrections off', () => {
  const secret = fields().filter((f) => f.type === 'password' || SECRET_IDS.includes(f.id));
  assert.ok(SECRET_IDS.every((id) => secret.some((f) => f.id === id)), 'a named secret field is missing');
  for (const field of secret) {
    for (const [name, value] of Object.entries(OFF)) assert.equal(field[name], value, `${field.id}: ${name}`);
  }
});
