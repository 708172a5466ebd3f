// The page-host contract field by field: every command's arguments, answer type, answer fields and
// special answers in docs/commands.md against the host's argument reading and answer building
// (host/bridge/command_table.cpp, host/commands/) and the page's calls and readers (page/src/).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const read = (path) => readFileSync(join(repo, path), 'utf8');
const filesIn = (dir, ext) =>
  readdirSync(join(repo, dir), { recursive: true }).filter((name) => name.endsWith(ext)).map((name) => posix.join(dir, name));
const stripComments = (source) => source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');

/** A command's contract: { args: {name: type}, answer: type, fields: {name: type} | null, specials: [text] }. */

/** The commands of the doc's "Commands" table, by name. */
function docContract(doc) {
  const section = doc.split(/^## /m).find((part) => part.startsWith('Commands')) ?? '';
  const contract = {};
  for (const [, row] of section.matchAll(/^\| (`[a-z_]+` \|.*)\|$/gm)) {
    const [name, , args, answer, specials] = row.split(' | ').map((cell) => cell.trim());
    const object = /^`\{(.*?)\}`/.exec(answer);
    contract[name.slice(1, -1)] = {
      args: pairs(args, /`(\w+)`: (string or null|strings|string|boolean|number)/g),
      answer: object ? 'object' : /^(strings|string|number|boolean)\b/.exec(answer)?.[1] ?? answer,
      fields: object ? pairs(object[1], /(\w+): (\w+(?: or null)?)/g) : null,
      specials: [...specials.matchAll(/"([^"]+)"/g)].map((m) => m[1]),
    };
  }
  return contract;
}

const pairs = (text, pattern) => Object.fromEntries([...text.matchAll(pattern)].map((m) => [m[1], m[2]]));

// How the host reads an argument, as the doc's type.
const ARGUMENT_TYPES = { boolean: 'boolean', text: 'string', texts: 'strings', optional_text: 'string or null' };

/** A C++ return type as the doc's answer type. */
function answerType(cpp) {
  if (cpp === 'std::string') return 'string';
  if (cpp === 'std::vector<std::string>') return 'strings';
  if (cpp === 'nlohmann::json') return 'object';
  if (cpp === 'bool') return 'boolean';
  return /^(u?int\d+_t|double|int)$/.test(cpp) ? 'number' : cpp;
}

/** Every `inline constexpr const char* kName = "text";` of `headers`, name → text. */
const constants = (headers) =>
  Object.fromEntries(headers.flatMap((h) => [...stripComments(h).matchAll(/\b(k\w+)\s*=\s*"([^"]*)"/g)].map((m) => [m[1], m[2]])));

/**
 * The host's side: `table` is command_table.cpp, `headers` and `sources` the files of host/commands/,
 * `roles` host/roles.h, `answers` host/commands/answers.h. Gives { commands: {name: contract}, literals }
 * (special answers written as a literal instead of through answers.h).
 */
function hostContract({ table, headers, sources, roles, answers }) {
  const names = constants([roles, answers]);
  const returns = {};
  for (const h of headers) {
    for (const [, type, fn] of stripComments(h).matchAll(/^([\w:<>]+)\s+(\w+)\(/gm)) returns[fn] = type;
  }
  const builders = {};
  for (const source of sources) {
    for (const [, fn, body] of stripComments(source).matchAll(/^nlohmann::json (\w+)\([^)]*\) \{\n([\s\S]*?)^\}/gm)) {
      const list = /return \{\n([\s\S]*?)\n\s*\};/.exec(body)?.[1] ?? '';
      builders[fn] = [...list.matchAll(/^\s*\{(?:"(\w+)"|(k\w+)),/gm)].map((m) => m[1] ?? names[m[2]] ?? m[2]);
    }
  }
  const code = stripComments(table);
  const starts = [...code.matchAll(/\{"([a-z_]+)",\s*\{?\[\]\(Arguments/g)];
  const commands = {};
  starts.forEach((start, i) => {
    const entry = code.slice(start.index, starts[i + 1]?.index ?? code.indexOf('return table;'));
    const answersOf = new Set();
    let fields = null;
    if (/\btext_or_error\((?!Result<std::string>::failure)/.test(entry)) answersOf.add('string');
    if (/\bbool_or_error\(/.test(entry)) answersOf.add('boolean');
    if (/\banswer\(k\w+\)/.test(entry)) answersOf.add('string');
    for (const [, fn] of entry.matchAll(/\banswer\((\w+)\(/g)) {
      answersOf.add(answerType(returns[fn] ?? `${fn}, declared nowhere in host/commands/`));
      if (builders[fn]) fields = builders[fn];
    }
    commands[start[1]] = {
      args: Object.fromEntries([...entry.matchAll(/\ba\.(\w+)\("(\w+)"\)/g)].map((m) => [m[2], ARGUMENT_TYPES[m[1]] ?? m[1]])),
      answer: [...answersOf].join(' or '),
      fields,
    };
  });
  const literals = [table, ...sources].flatMap((s) =>
    [...stripComments(s).matchAll(/(?:return\s+(?:std::string\()?|\banswer\()"([^"]*)"/g)].map((m) => m[1]));
  return { commands, specials: Object.values(constants([answers])), literals };
}

/**
 * The page's side: `commands` is page/src/host/commands.js, `sources` every page/src module. Gives
 * { calls: {name: [argument]}, specials: [text], reads: Set of the property names the page reads }.
 */
function pageContract({ commands, sources }) {
  const code = stripComments(commands);
  const calls = {};
  for (const [, name, args] of code.matchAll(/\binvoke\(\s*'([a-z_]+)',\s*\{([^}]*)\}/g)) {
    calls[name] = args.split(',').map((arg) => arg.split(':')[0].trim()).filter(Boolean);
  }
  const specials = [...code.matchAll(/^export const [A-Z_]+ = '([^']*)';/gm)].map((m) => m[1]);
  const reads = new Set();
  for (const source of sources) {
    const page = stripComments(source);
    for (const [, name] of page.matchAll(/\??\.(\w+)\b(?!\s*\()/g)) reads.add(name);
    for (const [, list] of page.matchAll(/\{([\w\s,]+)\}\s*=[^=>]/g)) for (const name of list.split(',')) reads.add(name.trim());
  }
  return { calls, specials, reads };
}

/** Where the doc, the host and the page part: [] when they agree. `roles` are the roles' names. */
function contractBreaches(doc, host, page, roles) {
  const found = [];
  const differ = (what, a, b) => JSON.stringify(a) !== JSON.stringify(b) && found.push(`${what}: ${JSON.stringify(a)} against ${JSON.stringify(b)}`);
  // Arguments are named: their order is free.
  const sorted = (args) => Object.fromEntries(Object.entries(args).sort(([a], [b]) => a.localeCompare(b)));
  const specials = new Set();
  for (const [name, want] of Object.entries(doc)) {
    const built = host.commands[name];
    if (!built) continue; // a command missing on one side is the structure test's
    differ(`${name}: the doc's arguments and the host's reading`, sorted(want.args), sorted(built.args));
    differ(`${name}: the doc's arguments and the page's call`, Object.keys(want.args).sort(), page.calls[name]?.sort());
    differ(`${name}: the doc's answer type and the host's`, want.answer, built.answer);
    differ(`${name}: the doc's answer fields and the host's`, Object.keys(want.fields ?? {}), built.fields ?? []);
    for (const field of Object.keys(want.fields ?? {})) {
      if (!roles.includes(field) && !page.reads.has(field)) found.push(`${name}: the page reads the field ${field} nowhere`);
    }
    for (const text of want.specials) specials.add(text);
  }
  differ('the doc\'s special answers and host/commands/answers.h', [...specials].sort(), [...host.specials].sort());
  for (const text of page.specials) if (!specials.has(text)) found.push(`the page reads the answer "${text}", which no command gives`);
  for (const text of host.literals) if (specials.has(text)) found.push(`the host answers "${text}" as a literal: use host/commands/answers.h`);
  return found;
}

function readBoth() {
  const commandFiles = filesIn('host/commands', '');
  return {
    doc: docContract(read('docs/commands.md')),
    host: hostContract({
      table: read('host/bridge/command_table.cpp'),
      headers: commandFiles.filter((p) => p.endsWith('.h')).map(read),
      sources: commandFiles.filter((p) => p.endsWith('.cpp')).map(read),
      roles: read('host/roles.h'),
      answers: read('host/commands/answers.h'),
    }),
    page: pageContract({ commands: read('page/src/host/commands.js'), sources: filesIn('page/src', '.js').map(read) }),
    roles: Object.values(constants([read('host/roles.h')])),
  };
}

test('docs/commands.md, the host and the page agree on every argument, answer field and special answer', () => {
  const { doc, host, page, roles } = readBoth();
  assert.ok(Object.keys(doc).length > 10 && Object.keys(host.commands).length > 10, 'the doc\'s and the host\'s tables were read');
  assert.equal(doc.mining_status.fields.hashrate, 'string', 'object answers were read');
  assert.deepEqual(contractBreaches(doc, host, page, roles), []);
});

test('a difference on one side is found', () => {
  const ok = {
    doc: [
      '## Commands (page to host)', '| command | lane | arguments | answer | special answers |', '|---|---|---|---|---|',
      '| `start_solo_miner` | process | `address`: string | string; fails | "started", "running" |',
      '| `mining_status` | process | none | `{miner: boolean, hashrate: string}`; never fails | none |',
      '| `choose_file` | process | `title`: string, `auth`: string or null | string: the path | "cancelled" |',
      '## Roles',
    ].join('\n'),
    table: [
      '{"start_solo_miner", [](Arguments& a, AppContext& app, Procs& procs) {',
      '   return text_or_error(start_solo_miner(app, procs, a.text("address")));',
      ' }},',
      '{"mining_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(mining_status(app, procs)); }},',
      '{"choose_file", [](Arguments& a, AppContext& app, Procs&) -> Outcome {',
      '   auto auth = a.optional_text("auth");',
      '   return {Lane::dialog, [] { return Outcome(answer(choose_file(*chooser, a.text("title")))); }};',
      ' }},',
      'return table;',
    ].join('\n'),
    headers: ['nlohmann::json mining_status(const AppContext& app, Procs& procs);\nstd::string choose_file(FileChooser& c, const std::string& t);'],
    sources: [
      'nlohmann::json mining_status(const AppContext& app, Procs& procs) {\n  return {\n      {kMinerRole, solo},\n      {"hashrate", figures.hashrate},\n  };\n}\n',
      'Result<std::string> start_solo_miner(const AppContext& app) {\n  return std::string(kStartedAnswer);\n}\n',
    ],
    roles: 'inline constexpr const char* kMinerRole = "miner";',
    answers: 'inline constexpr const char* kStartedAnswer = "started";\ninline constexpr const char* kRunningAnswer = "running";\n' +
      'inline constexpr const char* kChooserCancelled = "cancelled";',
    commands: [
      "export const startSoloMiner = (address) => invoke('start_solo_miner', { address });",
      "export const miningStatus = () => invoke('mining_status', {});",
      "export const chooseFile = (title, auth) => invoke('choose_file', { title, auth });",
      "export const CHOOSER_CANCELLED = 'cancelled';",
    ].join('\n'),
    pageSources: ["setText('m-hashrate', st.hashrate || '0 H/s'); if (st[MINER_ROLE] === true) run();"],
  };
  const breaches = (change) => {
    const all = { ...ok, ...change };
    const page = pageContract({ commands: all.commands, sources: all.pageSources });
    return contractBreaches(docContract(all.doc), hostContract(all), page, ['miner']);
  };
  const [builder, starter] = ok.sources;
  assert.deepEqual(breaches({}), [], 'the fixture itself keeps the contract');
  const cases = [
    ['a host argument renamed', { table: ok.table.replace('a.text("address")', 'a.text("wallet")') },
      /start_solo_miner: the doc's arguments and the host's reading: \{"address":"string"\} against \{"wallet":"string"\}/],
    ['a host argument of another type', { table: ok.table.replace('a.optional_text("auth")', 'a.text("auth")') },
      /choose_file: the doc's arguments and the host's reading/],
    ['a page argument renamed', { commands: ok.commands.replace('{ address }', '{ wallet: address }') },
      /start_solo_miner: the doc's arguments and the page's call/],
    ['a host answer field renamed', { sources: [builder.replace('"hashrate"', '"rate"'), starter] },
      /mining_status: the doc's answer fields and the host's: \["miner","hashrate"\] against \["miner","rate"\]/],
    ['a role-keyed field spelled out on the host', { roles: 'inline constexpr const char* kMinerRole = "solo";' },
      /the doc's answer fields and the host's/],
    ['a host answer of another type', { headers: [ok.headers[0].replace('std::string choose_file', 'bool choose_file')] },
      /choose_file: the doc's answer type and the host's: "string" against "boolean"/],
    ['a page reader renamed', { pageSources: [ok.pageSources[0].replace('st.hashrate', 'st.rate')] }, /the page reads the field hashrate nowhere/],
    ['a special answer renamed on the page', { commands: ok.commands.replace("= 'cancelled'", "= 'dismissed'") },
      /the page reads the answer "dismissed", which no command gives/],
    ['a special answer renamed on the host', { answers: ok.answers.replace('"running"', '"busy"') }, /the doc's special answers and host\/commands\/answers\.h/],
    ['a special answer written as a literal', { sources: [builder, starter.replace('std::string(kStartedAnswer)', 'std::string("started")')] },
      /the host answers "started" as a literal/],
  ];
  for (const [name, change, want] of cases) {
    const found = breaches(change);
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});
