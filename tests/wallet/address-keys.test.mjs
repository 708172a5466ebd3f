// Address decoding rules, private-key validity, phrases and the two derivation schemes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HDKey, mnemonicToSeedSync } from '../../page/wallet/crypto-bundle.mjs';
import * as w from '../../page/wallet/wallet.js';

const ADDR = 'talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy';
const DATA = ADDR.slice(6);

test('decoder failures name their cause', () => {
  const cases = [
    ['qqqqzqsr', 'no prefix'],
    [':' + DATA, 'no prefix'],
    ['talvo:' + DATA.slice(0, 10) + 'b' + DATA.slice(11), 'bad char'],
    ...['1', 'i', 'o'].map((ch) => ['talvo:' + ch + DATA.slice(1), 'bad char']),
    ['talvo:' + DATA.slice(0, 20) + (DATA[20] === 'q' ? 'p' : 'q') + DATA.slice(21), 'checksum failed'],
    ['kaspa:' + DATA, 'checksum failed'],
    ['talvo:', 'checksum failed'],
  ];
  for (const [text, message] of cases) assert.throws(() => w.decodeAddress(text), { message }, text);
});

test('decoder: mixed case, last colon, other prefixes, version and length left to the caller', () => {
  const mixed = [...ADDR].map((c, i) => (i % 2 ? c.toUpperCase() : c)).join('');
  assert.deepEqual(w.decodeAddress(mixed), w.decodeAddress(ADDR));
  assert.equal(w.decodeAddress(w.encodeAddress('other', new Uint8Array(32), 0)).prefix, 'other');
  assert.equal(w.decodeAddress(w.encodeAddress('x:y', new Uint8Array(32), 0)).prefix, 'x:y');
  const v1 = w.decodeAddress(w.encodeAddress('talvo', new Uint8Array(32).fill(7), 1));
  assert.equal(v1.version, 1);
  assert.equal(w.decodeAddress(w.encodeAddress('talvo', new Uint8Array(33), 0)).payload.length, 33);
});

test('a recipient is exactly "talvo:" and its data: anything around or inside it is refused with the reason', () => {
  const payee = new Uint8Array(32).fill(5);
  // A valid address, a line separator and a "memo" whose address carries the whole text before it as
  // its prefix: the decoder alone reads the second address and pays it.
  const crafted = w.encodeAddress(`${ADDR}\u2028memo:talvo`, payee, 0);
  assert.deepEqual(w.decodeAddress(crafted).payload, payee);
  const INVISIBLE = /invisible character/;
  const cases = [
    [`  ${ADDR}\n`, ADDR],
    [ADDR.toUpperCase(), ADDR],
    [crafted, INVISIBLE],
    [`${ADDR} memo:talvo:x`, INVISIBLE],
    [`${ADDR.slice(0, 30)}\u200b${ADDR.slice(30)}`, INVISIBLE],
    [`${ADDR.slice(0, 30)}\t${ADDR.slice(30)}`, INVISIBLE],
    [w.encodeAddress('kaspa', payee, 0), /^The recipient must start with "talvo:"\. "kaspa:" addresses belong to another network/],
    [w.encodeAddress(`x${ADDR}`, payee, 0), /^The recipient must start with "talvo:"/],
    [DATA, /^The recipient must start with "talvo:"\.$/],
    [`talvo:${ADDR}`, /^A TALVO address has 67 characters; the recipient has 73/],
    [ADDR.slice(0, -1), /the recipient has 66/],
    [w.encodeAddress('talvo', new Uint8Array(33), 0), /the recipient has 69/],
    [`${ADDR.slice(0, 20)}${ADDR[20].toUpperCase()}${ADDR.slice(21)}`, /mixes capital and small letters/],
    [`talvo:b${DATA.slice(1)}`, /character that no TALVO address has/],
    [`talvo:${DATA.slice(0, 20)}${DATA[20] === 'q' ? 'p' : 'q'}${DATA.slice(21)}`, /checksum does not match/],
    [w.encodeAddress('talvo', payee, 1), /^Recipient must be a standard talvo address\.$/],
    ['   ', /^Enter a recipient address\.$/],
    // A huge paste is refused before it is scanned, even one that starts with a valid address.
    [ADDR + ' '.repeat(6_700_000), /^The recipient is too long: a TALVO address has 67 characters/],
  ];
  for (const [text, expected] of cases) {
    const read = w.readRecipient(text);
    if (typeof expected === 'string') assert.deepEqual(read, { addr: expected }, JSON.stringify(text));
    else assert.match(read.error ?? '', expected, JSON.stringify(text));
  }
});

test('validPriv: range 1 .. n-1, 32 bytes, never throws', () => {
  const n = 'fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141';
  const cases = [
    [new Uint8Array(32), false],
    [w.unhex(n), false],
    [w.unhex('ff'.repeat(32)), false],
    [w.unhex(n.slice(0, -2) + '40'), true],
    [w.unhex('00'.repeat(31) + '01'), true],
    [new Uint8Array(31).fill(1), false],
    ['not bytes', false],
  ];
  for (const [key, ok] of cases) assert.equal(w.validPriv(key), ok, String(key));
  assert.throws(() => w.xonly(new Uint8Array(32)));
});

test('hex and unhex', () => {
  assert.equal(w.hex(Uint8Array.of(0, 15, 16, 255)), '000f10ff');
  assert.deepEqual(w.unhex('000F10fF'), Uint8Array.of(0, 15, 16, 255));
  for (const bad of ['abc', 'zz']) assert.throws(() => w.unhex(bad));
});

const PHRASE12 = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const words = (phrase) => phrase.split(' ');

test('phrase normalisation and validity', () => {
  const messy = '  Abandon\tabandon ABANDON\n abandon\u00a0abandon abandon abandon  abandon abandon abandon abandon About \r\n';
  assert.equal(w.normMnemonic(messy), PHRASE12);
  const cases = [
    [PHRASE12, true, true],
    [messy, true, true],
    ['legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal will', true, true],
    ['letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor acoustic avoid letter always', true, true],
    [words(PHRASE12).slice(0, 11).join(' '), false, false],
    [PHRASE12 + ' abandon', true, false],
    [PHRASE12.replace(/about$/, 'zoo'), true, false],
    [PHRASE12.replace(/about$/, 'aboutt'), true, false],
    ['', false, false],
  ];
  for (const [text, phrase, valid] of cases) {
    assert.equal(w.looksLikePhrase(text), phrase, text);
    assert.equal(w.checkMnemonic(text), valid, text);
  }
});

test('a misspelt word of a phrase is named by its place', () => {
  const cases = [
    [PHRASE12, null],
    [PHRASE12.replace(/about$/, 'aboutt'), { position: 12, word: 'aboutt' }],
    [`  ABANDON abandn ${PHRASE12.split(' ').slice(2).join(' ')}`, { position: 2, word: 'abandn' }],
    [PHRASE12.replace(/about$/, 'zoo'), null], // in the list: only the checksum is wrong
  ];
  for (const [text, unknown] of cases) assert.deepEqual(w.unknownWord(text), unknown, text);
});

test('makeMnemonic: 24 valid words, different each time', () => {
  const a = w.makeMnemonic();
  assert.equal(words(a).length, 24);
  assert.ok(w.checkMnemonic(a));
  assert.notEqual(a, w.makeMnemonic());
});

test('standard scheme follows BIP32 along m/44\'/111111\'/0\'/chain/index', () => {
  const root = HDKey.fromMasterSeed(mnemonicToSeedSync(PHRASE12));
  for (const chain of [0, 1]) {
    const got = w.deriveRange(PHRASE12, chain, 3, 2);
    assert.deepEqual(got.map((e) => [e.chain, e.index, e.legacy]), [[chain, 3, false], [chain, 4, false]]);
    got.forEach((e) => {
      assert.equal(w.hex(e.priv), w.hex(root.derive(`m/44'/111111'/0'/${chain}/${e.index}`).privateKey));
      assert.equal(e.addr, w.addrFromPriv(e.priv));
    });
  }
  assert.equal(w.hex(w.privFromMnemonic(PHRASE12)), w.hex(root.derive("m/44'/111111'/0'/0/0").privateKey));
});

test('legacy scheme: its own keys, agreeing with deriveLegacyPriv and differing from BIP32', () => {
  const seed = mnemonicToSeedSync(PHRASE12);
  const root = HDKey.fromMasterSeed(seed);
  const got = w.deriveRangeLegacy(PHRASE12, 1, 5, 2);
  assert.deepEqual(got.map((e) => [e.chain, e.index, e.legacy]), [[1, 5, true], [1, 6, true]]);
  for (const e of got) {
    assert.equal(w.hex(e.priv), w.hex(w.deriveLegacyPriv(seed, 1, e.index)));
    assert.equal(e.addr, w.addrFromPriv(e.priv));
    assert.notEqual(w.hex(e.priv), w.hex(root.derive(`m/44'/972/0'/1'/${e.index}'`).privateKey));
  }
});

test('typed phrase text derives like its normal form; a second phrase does not reuse the first one\'s keys', () => {
  const messy = PHRASE12.toUpperCase().replaceAll(' ', ' \n ');
  const other = 'zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong';
  const addrs = (p) => [...w.deriveRange(p, 0, 0, 2), ...w.deriveRangeLegacy(p, 1, 0, 2)].map((e) => e.addr);
  const base = addrs(PHRASE12);
  assert.deepEqual(addrs(messy), base);
  const second = addrs(other);
  assert.equal(new Set([...base, ...second]).size, 8);
  w.clearKeyCache();
  assert.deepEqual(addrs(PHRASE12), base);
});
