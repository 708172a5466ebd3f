// Published test vectors for the primitives the wallet relies on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  HDKey, blake2b, entropyToMnemonic, legacyChild, masterNode, mnemonicToSeedSync, schnorr, schnorrSigner, validateMnemonic, wordlist,
} from '../../page/wallet/crypto-bundle.mjs';
import {
  encodeAddress, decodeAddress, hex, unhex, signInput, sighash, deriveRangeLegacy, deriveLegacyPriv,
} from '../../page/wallet/wallet.js';

test('BIP39 reference vectors (passphrase "TREZOR")', () => {
  const vectors = [
    ['00000000000000000000000000000000', 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
      'c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4ab7c81b2f001698e7463b04'],
    ['ffffffffffffffffffffffffffffffff', 'zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong',
      'ac27495480225222079d7be181583751e86f571027b0497b5b5d11218e0a8a13332572917f0f8e5a589620c6f15b11c61dee327651a14c34e18231052e48c069'],
    ['7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f', 'legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal will',
      'f2b94508732bcbacbcc020faefecfc89feafa6649a5491b8c952cede496c214a0c7b3c392d168748f2d4a612bada0753b52a1c7ac53c1e93abd5c6320b9e95dd'],
    ['6610b25967cdcca9d59875f5cb50b0ea75433311869e930b', 'gravity machine north sort system female filter attitude volume fold club stay feature office ecology stable narrow fog',
      '628c3827a8823298ee685db84f55caa34b5cc195a778e52d45f59bcf75aba68e4d7590e101dc414bc1bbd5737666fbbef35d1f1903953b66624f910feef245ac'],
    ['0000000000000000000000000000000000000000000000000000000000000000', 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art',
      'bda85446c68413707090a52022edd26a1c9462295029f2e60cd7c4f2bbd3097170af7a4d73245cafa9c3cca8d561a7c3de6f5d4a10be8ed2a5e608d68f92fcc8'],
    ['68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c', 'hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel tennis maple dilemma loan word shrug inflict delay length',
      '64c87cde7e12ecf6704ab95bb1408bef047c22db4cc7491c4271d170a1b213d20b385bc1588d9c7b38f1b39d415665b8a9030c9ec653d75e65f847d8fc1fc440'],
  ];
  for (const [entropy, phrase, seed] of vectors) {
    assert.equal(entropyToMnemonic(unhex(entropy), wordlist), phrase);
    assert.ok(validateMnemonic(phrase, wordlist));
    assert.equal(hex(mnemonicToSeedSync(phrase, 'TREZOR')), seed);
  }
});

// BIP32 test vectors 1 and 2: [seed, path, extended private key].
const BIP32 = [
  ['000102030405060708090a0b0c0d0e0f', 'm', 'xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi'],
  ['000102030405060708090a0b0c0d0e0f', "m/0'", 'xprv9uHRZZhk6KAJC1avXpDAp4MDc3sQKNxDiPvvkX8Br5ngLNv1TxvUxt4cV1rGL5hj6KCesnDYUhd7oWgT11eZG7XnxHrnYeSvkzY7d2bhkJ7'],
  ['000102030405060708090a0b0c0d0e0f', "m/0'/1", 'xprv9wTYmMFdV23N2TdNG573QoEsfRrWKQgWeibmLntzniatZvR9BmLnvSxqu53Kw1UmYPxLgboyZQaXwTCg8MSY3H2EU4pWcQDnRnrVA1xe8fs'],
  ['000102030405060708090a0b0c0d0e0f', "m/0'/1/2'", 'xprv9z4pot5VBttmtdRTWfWQmoH1taj2axGVzFqSb8C9xaxKymcFzXBDptWmT7FwuEzG3ryjH4ktypQSAewRiNMjANTtpgP4mLTj34bhnZX7UiM'],
  ['000102030405060708090a0b0c0d0e0f', "m/0'/1/2'/2/1000000000", 'xprvA41z7zogVVwxVSgdKUHDy1SKmdb533PjDz7J6N6mV6uS3ze1ai8FHa8kmHScGpWmj4WggLyQjgPie1rFSruoUihUZREPSL39UNdE3BBDu76'],
  ['fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696663605d5a5754514e4b484542', 'm/0', 'xprv9vHkqa6EV4sPZHYqZznhT2NPtPCjKuDKGY38FBWLvgaDx45zo9WQRUT3dKYnjwih2yJD9mkrocEZXo1ex8G81dwSM1fwqWpWkeS3v86pgKt'],
  ['fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696663605d5a5754514e4b484542', "m/0/2147483647'/1/2147483646'/2", 'xprvA2nrNbFZABcdryreWet9Ea4LvTJcGsqrMzxHx98MMrotbir7yrKCEXw7nadnHM8Dq38EGfSh6dqA9QWTyefMLEcBYJUuekgW4BYPJcr9E7j'],
];

test('BIP32 test vectors 1 and 2 (standard child step)', () => {
  for (const [seed, path, xprv] of BIP32) {
    assert.equal(HDKey.fromMasterSeed(unhex(seed)).derive(path).privateExtendedKey, xprv, path);
  }
});

test('legacy step equals BIP32 on hardened steps and differs on a non-hardened one', () => {
  const seed = unhex('000102030405060708090a0b0c0d0e0f');
  const want = (path) => HDKey.fromExtendedKey(BIP32.find((v) => v[1] === path)[2]);
  const m = masterNode(seed);
  assert.equal(hex(m.key), hex(want('m').privateKey));
  const h0 = legacyChild(m, 0x80000000);
  assert.equal(hex(h0.key), hex(want("m/0'").privateKey));
  assert.equal(hex(h0.code), hex(want("m/0'").chainCode));
  assert.notEqual(hex(legacyChild(h0, 1).key), hex(want("m/0'/1").privateKey));
});

// Keys and addresses of a public test phrase on the legacy path, taken once from the devnet's
// native key tool: they pin every level of m/44'/972/0'/chain'/index', the unhardened 972 above all.
const legacyVectors = JSON.parse(readFileSync(new URL('../fixtures/legacy-derivation.json', import.meta.url), 'utf8'));

test('legacy scheme: fixed keys and addresses on both chains', () => {
  const seed = mnemonicToSeedSync(legacyVectors.phrase);
  for (const { chain, index, priv, addr } of legacyVectors.keys) {
    const where = `chain ${chain} index ${index}`;
    const [entry] = deriveRangeLegacy(legacyVectors.phrase, chain, index, 1);
    assert.deepEqual([hex(entry.priv), entry.addr], [priv, addr], where);
    assert.equal(hex(deriveLegacyPriv(seed, chain, index)), priv, where);
  }
});

const bip340 = readFileSync(new URL('../fixtures/bip340-vectors.csv', import.meta.url), 'utf8')
  .trim().split('\n').slice(1).map((line) => {
    const [index, sk, pk, aux, msg, sig, ok] = line.split(',');
    return { index, sk, pk, aux, msg, sig, ok: ok === 'TRUE' };
  });

test('BIP340 signing vectors, through the wallet per-key signer', () => {
  for (const v of bip340.filter((x) => x.sk)) {
    const signer = schnorrSigner(unhex(v.sk));
    assert.equal(hex(signer.publicKey), v.pk.toLowerCase(), `#${v.index}`);
    assert.equal(hex(signer.sign(unhex(v.msg), unhex(v.aux))), v.sig.toLowerCase(), `#${v.index}`);
  }
});

test('BIP340 verification vectors', () => {
  for (const v of bip340) {
    let ok;
    try {
      ok = schnorr.verify(unhex(v.sig), unhex(v.msg), unhex(v.pk));
    } catch {
      ok = false;
    }
    assert.equal(ok, v.ok, `#${v.index}`);
  }
});

test('signInput: script wraps a fresh, verifying signature with hash type 1', () => {
  const v = bip340[1];
  const signer = schnorrSigner(unhex(v.sk));
  const a = signInput(unhex(v.msg), signer);
  const b = signInput(unhex(v.msg), signer);
  assert.equal(a.length, 66);
  assert.equal(a[0], 0x41);
  assert.equal(a[65], 0x01);
  assert.ok(schnorr.verify(a.subarray(1, 65), unhex(v.msg), unhex(v.pk)));
  assert.notEqual(hex(a), hex(b), 'fresh auxiliary randomness per signature');
});

test('BLAKE2b keyed: reference KAT (key 00..3f, 64-byte output)', () => {
  const key = Uint8Array.from({ length: 64 }, (_, i) => i);
  const kat = [
    [0, '10ebb67700b1868efb4417987acf4690ae9d972fb7a590c2f02871799aaa4786b5e996e8f0f4eb981fc214b005f42d2ff4233499391653df7aefcbc13fc51568'],
    [1, '961f6dd1e4dd30f63901690c512e78e4b45e4742ed197c3c5e45c549fd25f2e4187b0bc9fe30492b16b0d0bc4ef9b0f34c7003fac09a5ef1532e69430234cebd'],
    [2, 'da2cfbe2d8409a0f38026113884f84b50156371ae304c4430173d08a99d9fb1b983164a3770706d537f49e0c916d9f32b95cc37a95b99d857436f0232c88a965'],
    [255, '142709d62e28fcccd0af97fad0f8465b971e82201dc51070faa0372aa43e92484be1c1e73ba10906d5d1853db6a4106e0a7bf9800d373d6dee2d46d62ef2a461'],
  ];
  for (const [len, want] of kat) {
    assert.equal(hex(blake2b(Uint8Array.from({ length: len }, (_, i) => i), { key })), want, `length ${len}`);
  }
});

test('signature hash of a fixed transaction matches an independent computation', () => {
  // Expected values computed with CPython's hashlib.blake2b(digest_size=32, key=b"TransactionSigningHash").
  const p2pk = (b) => Uint8Array.from([0x20, ...new Uint8Array(32).fill(b), 0xac]);
  const tx = {
    inputs: [
      { txid: Uint8Array.from({ length: 32 }, (_, i) => i), index: 1, amount: 5000000007n, scriptVersion: 0, script: p2pk(0x11) },
      { txid: new Uint8Array(32).fill(0xff), index: 7, amount: 2n ** 60n + 3n, scriptVersion: 0, script: p2pk(0x22) },
    ],
    outputs: [{ amount: 123456789n, script: p2pk(0x33) }, { amount: 9007199254740993n, script: p2pk(0x44) }],
  };
  assert.equal(hex(sighash(tx, 0)), '588d130f39570bfdaddcd901eacaf121d0c51df54f5119340320aa7b809191b6');
  assert.equal(hex(sighash(tx, 1)), '20dbbac5bf59a47230dd04ee2c49b79c1173d657ef885cf46f29804edd05c454');
});

test('worked address example', () => {
  const payload = Uint8Array.from({ length: 32 }, (_, i) => i);
  const addr = 'talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy';
  assert.equal(encodeAddress('talvo', payload, 0), addr);
  for (const text of [addr, addr.toUpperCase()]) {
    const d = decodeAddress(text);
    assert.deepEqual([d.prefix, d.version, hex(d.payload)], ['talvo', 0, hex(payload)]);
  }
});
