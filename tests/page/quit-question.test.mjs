// The close question's words for the running children.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runningText } from '../../page/src/lib/quit-question.js';

test('the question names each running child in words', () => {
  const cases = [
    [['node'], 'the node'],
    [['node', 'pool'], 'the node and the pool engine'],
    [['node', 'miner', 'stratum', 'pool'], 'the node, the solo miner, the ASIC stratum bridge and the pool engine'],
  ];
  for (const [roles, text] of cases) assert.equal(runningText(roles), text);
});
