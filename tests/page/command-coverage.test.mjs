// Every host command is exercised by some test: a test source calls it by its name (through the host's
// dispatch, a driver or the page's bridge). The tests that only compare names across the contract
// do not count.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const NAME_CHECKS = new Set(['tests/page/structure.test.mjs', 'tests/page/contract.test.mjs', 'tests/page/command-coverage.test.mjs']);

/** The host's command names, from its command table. */
const hostCommands = (table) => [...table.matchAll(/\{"([a-z_]+)",\s*\{?\[\]\(Arguments/g)].map((m) => m[1]);

/** The commands no source in `sources` (path → text) names as a quoted string. */
function unexercised(commands, sources) {
  const texts = Object.entries(sources).filter(([path]) => !NAME_CHECKS.has(path)).map(([, text]) => text);
  return commands.filter((name) => !texts.some((text) => new RegExp(`["'\`]${name}["'\`]`).test(text)));
}

function testSources() {
  const sources = {};
  for (const name of readdirSync(join(repo, 'tests'), { recursive: true })) {
    if (/\.(cpp|h|mjs)$/.test(name)) sources[posix.join('tests', name)] = readFileSync(join(repo, 'tests', name), 'utf8');
  }
  return sources;
}

test('every host command is called by some test', () => {
  const commands = hostCommands(readFileSync(join(repo, 'host/bridge/command_table.cpp'), 'utf8'));
  assert.ok(commands.length > 10, 'the host\'s command table was read');
  assert.deepEqual(unexercised(commands, testSources()), []);
});

test('a command no test calls is found; a name check alone does not count', () => {
  const cases = [
    ['called in a host test', { 'tests/host/x_test.cpp': 'call("stop_node", json::object());' }, []],
    ['called through the page bridge', { 'tests/desktop/x.test.mjs': "await invoke('stop_node', {});" }, []],
    ['named by a longer name only', { 'tests/host/x_test.cpp': 'call("stop_node_now", {});' }, ['stop_node']],
    ['named by the contract check only', { 'tests/page/structure.test.mjs': "'stop_node'" }, ['stop_node']],
  ];
  for (const [name, sources, want] of cases) assert.deepEqual(unexercised(['stop_node'], sources), want, name);
});
