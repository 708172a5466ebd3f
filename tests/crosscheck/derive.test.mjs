// The page's wallet library and the devnet's C++ key tool derive the same keys and addresses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import * as w from '../../page/wallet/wallet.js';
import { toolPath } from './ledger-process.mjs';

const run = promisify(execFile);

const PHRASES = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
  'gravity machine north sort system female filter attitude volume fold club stay feature office ecology stable narrow fog',
  'void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group space point ten exist slush involve unfold',
  // typed sloppily: both sides normalise before deriving
  '  Legal Winner thank year wave sausage worth useful legal   winner thank year\twave sausage worth useful legal winner\nthank year wave sausage worth title ',
];

async function keytool(phrase, path, chain, from, count) {
  const { stdout } = await run(toolPath('talvo-keytool'), [
    'derive', '--phrase', phrase, '--path', path, '--chain', String(chain), '--from', String(from), '--count', String(count), '--with-keys',
  ]);
  return stdout.trim().split('\n').map((line) => line.split(' '));
}

for (const [path, derive] of [['standard', w.deriveRange], ['legacy', w.deriveRangeLegacy]]) {
  test(`${path} scheme: same addresses and keys from both implementations`, async () => {
    for (const phrase of PHRASES) {
      for (const chain of [0, 1]) {
        for (const [from, count] of [[0, 24], [396, 4]]) {
          const native = await keytool(phrase, path, chain, from, count);
          const page = derive(phrase, chain, from, count);
          assert.equal(page.length, count);
          for (let k = 0; k < count; k++) {
            const where = `${path} chain ${chain} index ${from + k} of "${phrase.slice(0, 20)}…"`;
            assert.deepEqual(native[k], [String(from + k), page[k].addr, w.hex(page[k].priv)], where);
            assert.equal(page[k].legacy, path === 'legacy', where);
          }
        }
      }
    }
  });
}

test('key tool refuses a phrase of the wrong length and unknown options', async () => {
  await assert.rejects(run(toolPath('talvo-keytool'), ['derive', '--phrase', 'abandon about']), /Invalid mnemonic/);
  await assert.rejects(run(toolPath('talvo-keytool'), ['derive', '--phrase', PHRASES[0], '--path', 'bip44']), /standard or legacy/);
});
