// Every address the app pays to passes the send's exact rule; the host checks the same vectors
// (tests/fixtures/talvo-addresses.json) with its own checker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readPayoutAddress } from '../../page/src/lib/payout-address.js';

const vectors = JSON.parse(readFileSync(new URL('../fixtures/talvo-addresses.json', import.meta.url), 'utf8'));

test('a payout address is taken only when exact: prefix, data and checksum, nothing around it', () => {
  for (const { text, valid, what } of vectors) {
    const read = readPayoutAddress(text);
    assert.equal(read.addr === text, valid, what);
    if (!valid) assert.match(read.error, /payout address|TALVO address/, what);
    assert.doesNotMatch(read.error ?? '', /recipient/i, what);
  }
});
