// The encrypted keystore of several wallets (in-memory storage in place of the page's localStorage) and password strength.
import { test, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as w from '../../page/wallet/wallet.js';

const store = new Map();
const memory = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k) };
before(() => w.setKeystoreStorage(memory));

// Records made outside the wallet: saved records must keep opening, and only at 210000 rounds.
const FIXED = JSON.parse(readFileSync(new URL('../fixtures/keystore-records.json', import.meta.url), 'utf8'));
const PHRASE = '  Legal winner thank year wave sausage worth useful legal winner thank yellow';
const SECRET = new TextEncoder().encode(PHRASE.trim());
const record = (key = w.KEYSTORE_KEY) => JSON.parse(store.get(key));
beforeEach(() => store.clear());

test('hd record: field order, fresh salt/iv/ct per save, opens only with the exact password', async () => {
  const id = await w.saveKeystore('hd', SECRET, 'talvo:addr', 'correct horse ');
  assert.equal(id, w.KEYSTORE_KEY, 'the first wallet is stored where it always was');
  const first = record();
  assert.deepEqual(Object.keys(first), ['v', 'type', 'salt', 'iv', 'ct', 'addr', 'name', 'fp']);
  assert.deepEqual([first.v, first.type, first.addr, first.name, first.salt.length, first.iv.length], [2, 'hd', 'talvo:addr', 'Wallet 1', 32, 24]);
  assert.equal(first.ct.length, 2 * (SECRET.length + 16));
  await w.saveKeystore('hd', SECRET, 'talvo:addr', 'correct horse ', { id });
  const second = record();
  for (const f of ['salt', 'iv', 'ct']) assert.notEqual(second[f], first[f], f);

  assert.deepEqual(await w.loadKeystore('correct horse '), { type: 'hd', phrase: PHRASE.trim() });
  for (const wrong of ['correct horse', 'Correct horse ', '']) await assert.rejects(w.loadKeystore(wrong), wrong);
  assert.equal(w.hasKeystore(), true);
  assert.equal(w.keystoreAddr(), 'talvo:addr');
});

test('key record: 48-byte ct; an unknown type opens as a raw key', async () => {
  const key = Uint8Array.from({ length: 32 }, (_, i) => i + 1);
  const id = await w.saveKeystore('key', key, 'talvo:k', 'pw123456');
  assert.equal(record().ct.length, 96);
  assert.deepEqual(await w.loadKeystore('pw123456'), { type: 'key', key });
  await w.saveKeystore('other', key, 'talvo:k', 'pw123456', { id });
  assert.deepEqual(await w.loadKeystore('pw123456'), { type: 'key', key });
});

test('several wallets: each new one is kept beside the others, opens with its own password and is removed only with it', async () => {
  // A record from before wallets had names stays where it is and keeps opening.
  const old = FIXED.records.find((r) => r.rounds === 210000).record;
  store.set(w.KEYSTORE_KEY, JSON.stringify(old));
  const second = await w.saveKeystore('hd', SECRET, 'talvo:second', 'second pass', { backupPending: true });
  const third = await w.saveKeystore('key', new Uint8Array(32).fill(3), 'talvo:third', 'third pass');
  assert.deepEqual([second, third], [`${w.KEYSTORE_KEY}_2`, `${w.KEYSTORE_KEY}_3`]);
  assert.equal(store.get(w.KEYSTORE_KEY), JSON.stringify(old), 'the old record is untouched');
  assert.deepEqual(w.listWallets(), [
    { id: w.KEYSTORE_KEY, name: 'Wallet 1', addr: old.addr, backupPending: false },
    { id: second, name: 'Wallet 2', addr: 'talvo:second', backupPending: true },
    { id: third, name: 'Wallet 3', addr: 'talvo:third', backupPending: false },
  ]);
  assert.deepEqual(await w.loadKeystore(FIXED.password, w.KEYSTORE_KEY), { type: 'hd', phrase: FIXED.phrase });
  assert.deepEqual(await w.loadKeystore('second pass', second), { type: 'hd', phrase: PHRASE.trim() });
  await assert.rejects(w.loadKeystore('second pass', third));

  w.setBackupDone(second);
  assert.deepEqual(Object.keys(record(second)), ['v', 'type', 'salt', 'iv', 'ct', 'addr', 'name', 'fp']);
  assert.equal(w.listWallets()[1].backupPending, false);

  await assert.rejects(w.removeKeystore(second, 'third pass'));
  assert.equal(w.walletIds().length, 3, 'a wrong password removes nothing');
  await w.removeKeystore(second, 'second pass');
  assert.deepEqual(w.walletIds(), [w.KEYSTORE_KEY, third]);
  // The free slot and the free name are taken again.
  assert.equal(await w.saveKeystore('hd', SECRET, 'talvo:fourth', 'fourth pass'), second);
  assert.equal(w.listWallets()[1].name, 'Wallet 2');
});

test('a stored wallet is found by its kind and secret, never by the address its record shows', async () => {
  const key = new Uint8Array(32).fill(7);
  const phraseId = await w.saveKeystore('hd', SECRET, 'talvo:same', 'phrase pass');
  // A key whose address is the phrase wallet's main address is another wallet.
  assert.equal(await w.findWallet('key', key), null);
  const keyId = await w.saveKeystore('key', key, 'talvo:same', 'key pass');
  assert.notEqual(keyId, phraseId);
  const found = async (type, secret) => (await w.findWallet(type, secret))?.id ?? null;
  const cases = [
    ['the phrase', 'hd', SECRET, phraseId],
    ['the phrase spaced and capitalised otherwise', 'hd', new TextEncoder().encode(` ${PHRASE.toUpperCase()}\n`), phraseId],
    ['the key', 'key', key, keyId],
    ['the key bytes as a phrase', 'hd', key, null],
    ['another key', 'key', new Uint8Array(32).fill(8), null],
  ];
  for (const [name, type, secret, id] of cases) assert.equal(await found(type, secret), id, name);
  w.setKeystoreAddr(phraseId, 'talvo:moved');
  assert.equal(await found('hd', SECRET), phraseId, 'a moved address changes nothing');
  assert.deepEqual(await w.loadKeystore('phrase pass', phraseId), { type: 'hd', phrase: PHRASE.trim() });

  // A record from before identities were kept is found once its owner opened it.
  const old = FIXED.records.find((r) => r.rounds === 210000).record;
  store.set(`${w.KEYSTORE_KEY}_3`, JSON.stringify(old));
  const oldSecret = new TextEncoder().encode(FIXED.phrase);
  assert.equal(await found('hd', oldSecret), null);
  await w.keepFingerprint(`${w.KEYSTORE_KEY}_3`, 'hd', oldSecret);
  assert.equal(await found('hd', oldSecret), `${w.KEYSTORE_KEY}_3`);
});

test('a wallet is named at its creation and renamed; a blank name is no name, a long one is cut', async () => {
  const id = await w.saveKeystore('hd', SECRET, 'talvo:a', 'pw123456', { name: '  Savings ' });
  const other = await w.saveKeystore('hd', SECRET, 'talvo:b', 'pw123456', { name: '   ' });
  assert.deepEqual(w.listWallets().map((wallet) => wallet.name), ['Savings', 'Wallet 1']);
  const cases = [
    ['Daily', 'Daily'],
    ['  ', 'Daily'],
    ['x'.repeat(w.MAX_WALLET_NAME + 5), 'x'.repeat(w.MAX_WALLET_NAME)],
  ];
  for (const [name, kept] of cases) assert.equal(w.renameWallet(id, name), kept, JSON.stringify(name));
  assert.equal(w.listWallets().find((wallet) => wallet.id === other).name, 'Wallet 1');
  assert.deepEqual(await w.loadKeystore('pw123456', id), { type: 'hd', phrase: PHRASE.trim() });
});

test('no more than MAX_WALLETS wallets', async () => {
  for (let n = 1; n <= w.MAX_WALLETS; n++) store.set(n === 1 ? w.KEYSTORE_KEY : `${w.KEYSTORE_KEY}_${n}`, '{}');
  await assert.rejects(w.saveKeystore('hd', SECRET, 'talvo:x', 'pw123456'), /already keeps 50 wallets/);
});

test('a fixed 210000-round record opens; the same record at any other round count does not', async () => {
  for (const { rounds, record: rec } of FIXED.records) {
    store.set(w.KEYSTORE_KEY, JSON.stringify(rec));
    if (rounds === 210000) assert.deepEqual(await w.loadKeystore(FIXED.password), { type: 'hd', phrase: FIXED.phrase });
    else await assert.rejects(w.loadKeystore(FIXED.password), `${rounds} rounds`);
  }
});

test('missing, empty or damaged records', async () => {
  for (const text of [undefined, '', 'not json', '{"v":2}', 'null']) {
    if (text === undefined) store.delete(w.KEYSTORE_KEY); else store.set(w.KEYSTORE_KEY, text);
    await assert.rejects(w.loadKeystore('pw123456'));
    assert.equal(w.hasKeystore(), Boolean(text));
    assert.equal(w.keystoreAddr(), null);
  }
});

test('setKeystoreAddr renames a stored wallet and changes nothing else; a missing or damaged record stays as it is', async () => {
  const id = await w.saveKeystore('hd', SECRET, 'talvo:standard', 'pw123456');
  const before = record();
  w.setKeystoreAddr(id, 'talvo:legacy');
  assert.deepEqual(Object.entries(record()), Object.entries({ ...before, addr: 'talvo:legacy' }));
  assert.equal(w.keystoreAddr(id), 'talvo:legacy');
  assert.deepEqual(await w.loadKeystore('pw123456', id), { type: 'hd', phrase: PHRASE.trim() });
  for (const text of [undefined, 'not json', 'null', '{"v":2}']) {
    if (text === undefined) store.delete(w.KEYSTORE_KEY); else store.set(w.KEYSTORE_KEY, text);
    w.setKeystoreAddr(w.KEYSTORE_KEY, 'talvo:legacy');
    assert.equal(store.get(w.KEYSTORE_KEY), text);
  }
});

test('kdf gives a non-extractable AES-GCM key', async () => {
  const key = await w.kdf('pw', new Uint8Array(16));
  assert.equal(key.extractable, false);
  assert.equal(key.algorithm.name, 'AES-GCM');
  assert.equal(key.algorithm.length, 256);
  assert.deepEqual(key.usages.sort(), ['decrypt', 'encrypt']);
});

test('password strength', () => {
  const cases = [
    ['Ab1!xyz', 'Too short (min 8 characters)', '--red'],
    ['abcdefgh', 'Weak password', '--gold'],
    ['abcdefgh1', 'Weak password', '--gold'],
    ['abcdEfgh1', 'OK password', '--gold'],
    ['abcdEfgh1!', 'Strong password', '--teal'],
    ['abcdEfgh1!xy', 'Strong password', '--teal'],
    ['abcdefgh ', 'Weak password', '--gold'],
    ['ABCDEFGHIJKL', 'Weak password', '--gold'],
    ['\u{1F600}\u{1F600}\u{1F600}\u{1F600}', 'Weak password', '--gold'], // 8 UTF-16 units, non-ASCII counts as a symbol
  ];
  for (const [pw, label, color] of cases) assert.deepEqual([w.pwStrength(pw).label, w.pwStrength(pw).color], [label, color], pw);
  assert.equal(w.pwStrength('abcdEfgh1!xy').score, 5);
  assert.equal(w.pwStrength('abcdefgh').score, 1);
});
