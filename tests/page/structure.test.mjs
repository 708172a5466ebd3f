// The page's layering, read from its sources: screens import state/, lib/, host/ and the wallet
// library, never another screen; nothing below the screens imports one; host command names are
// written in host/commands.js only, in the host's table order; no two screens name the same
// element; the layers below the screens name only the shell's own elements; no bare browser dialog;
// role names are written in host/roles.js only (and their texts in lib/role-names.js).
// And the page-host contract: docs/commands.md, the host and the page name the same commands, channels
// and page functions.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix, relative } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));

/** Every file under `dir` whose name ends in one of `exts`, as paths relative to `root`. */
function walk(root, dir, exts) {
  const found = [];
  for (const entry of readdirSync(join(root, dir), { withFileTypes: true })) {
    const path = posix.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...walk(root, path, exts));
    else if (exts.some((ext) => entry.name.endsWith(ext))) found.push(path);
  }
  return found;
}

const stripComments = (source) => source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');

/** The ids of the markup: the ids a page module may name. */
const markupIds = (html) => new Set([...html.matchAll(/\bid="([^"]+)"/g)].map((m) => m[1]));

// The elements of the page's shell, which any layer may write: the toast and the question dialog.
const SHELL_IDS = /^(toast|modal(-.+)?)$/;

/** page/src/screens/<name>/… → name; anything else → null. */
const screenOf = (path) => /^page\/src\/screens\/([^/]+)\//.exec(path)?.[1] ?? null;

// Where a role's name may stand as a string: its declaration and the texts that name it.
const ROLE_HOMES = new Set(['page/src/host/roles.js', 'page/src/lib/role-names.js']);

/** The role names page/src/host/roles.js declares (`NODE_ROLE = 'node'`). */
const pageRoles = (source) => [...stripComments(source).matchAll(/\b[A-Z]+_ROLE\s*=\s*'(\w+)'/g)].map((m) => m[1]);

/** The page files `source` (at `path`) imports, as paths from the repository root; packages left out. */
const importsOf = (path, source) =>
  [...source.matchAll(/(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g)]
    .map((m) => m[1])
    .filter((specifier) => specifier.startsWith('.'))
    .map((specifier) => posix.normalize(posix.join(posix.dirname(path), specifier)));

// The page's floors, lowest first: host/ is the contract with the host, the wallet library under it.
// An import stays on its floor or goes down one or more, never up.
const FLOORS = [
  ['the wallet library', /^page\/wallet\//],
  ['host/', /^page\/src\/host\//],
  ['lib/', /^page\/src\/lib\//],
  ['state/', /^page\/src\/(state\/|router\.js$)/],
  ['the screens', /^page\/src\/screens\//],
  ['the entry', /^page\/src\/app\.js$/],
];
const floorOf = (path) => FLOORS.findIndex(([, pattern]) => pattern.test(path));

/** The imports in `files` (path → source) that run up a floor, and the files on no floor. [] when none. */
function floorBreaches(files) {
  const found = [];
  for (const [path, raw] of Object.entries(files)) {
    const from = floorOf(path);
    if (from < 0) {
      found.push(`${path} is on no floor of the page`);
      continue;
    }
    for (const target of importsOf(path, stripComments(raw))) {
      const to = floorOf(target);
      if (to > from) found.push(`${path} imports ${target}: ${FLOORS[from][0]} sits below ${FLOORS[to][0]}`);
    }
  }
  return found;
}

/**
 * The rule's breaches in `files` (path → source, paths from the repository root), given the markup's
 * ids and the host's command names in table order. [] when the page keeps the rule.
 */
function breaches(files, ids, hostCommands) {
  const roles = pageRoles(files['page/src/host/roles.js'] ?? '');
  const found = [];
  const idsByScreen = new Map();
  for (const [path, raw] of Object.entries(files)) {
    const source = stripComments(raw);
    const screen = screenOf(path);
    const below = !screen && path !== 'page/src/app.js' && path.startsWith('page/src/');
    for (const target of importsOf(path, source)) {
      const other = screenOf(target);
      if (screen) {
        const allowed = other === screen || /^page\/src\/(state|lib|host)\//.test(target) || target === 'page/wallet/wallet.js';
        if (!allowed) found.push(`${path} imports ${target}: a screen imports state/, lib/, host/ and the wallet library only`);
      } else if (below && other) {
        found.push(`${path} imports the screen module ${target}`);
      }
    }
    if (path !== 'page/src/host/commands.js' && /\binvoke\s*\(\s*['"`]/.test(source)) {
      found.push(`${path} calls a host command by name: only host/commands.js may`);
    }
    if (/(?<![\w.$])(?:(?:window|globalThis)\.)?(?:alert|confirm|prompt)\s*\(/.test(source)) {
      found.push(`${path} opens a bare browser dialog: use lib/modal.js`);
    }
    if (path.startsWith('page/src/') && !ROLE_HOMES.has(path)) {
      for (const [, role] of source.matchAll(/['"`](\w+)['"`]/g)) {
        if (roles.includes(role)) found.push(`${path} spells the role ${role}: import it from host/roles.js`);
      }
    }
    const named = [...source.matchAll(/['"]([\w-]+)['"]/g)].map((m) => m[1]).filter((text) => ids.has(text));
    if (screen) {
      for (const id of named) {
        if (!idsByScreen.has(id)) idsByScreen.set(id, new Set());
        idsByScreen.get(id).add(screen);
      }
    } else if (below) {
      for (const id of named) if (!SHELL_IDS.test(id)) found.push(`${path} names the screen element #${id}`);
    }
  }
  for (const [id, screens] of idsByScreen) {
    if (screens.size > 1) found.push(`#${id} is named by the screens ${[...screens].sort().join(' and ')}`);
  }
  const commands = files['page/src/host/commands.js'] ?? '';
  const pageCommands = [...stripComments(commands).matchAll(/\binvoke\s*\(\s*'([a-z_]+)'/g)].map((m) => m[1]);
  if (pageCommands.join() !== hostCommands.join()) {
    found.push(`host/commands.js calls ${pageCommands.join(', ')}; the host's table holds ${hostCommands.join(', ')}`);
  }
  return found;
}

function readPage() {
  const files = {};
  for (const path of [...walk(repo, 'page/src', ['.js']), ...walk(repo, 'page/wallet', ['.js'])]) {
    files[path] = readFileSync(join(repo, path), 'utf8');
  }
  return files;
}

/** The command names of a command table's source, in table order. */
const tableCommands = (source) => [...source.matchAll(/\{"([a-z_]+)",\s*\{?\[\]\(Arguments/g)].map((m) => m[1]);

/** The host's command names, in the order of its command table (wherever under host/ it lives). */
function hostCommandNames() {
  return walk(repo, 'host', ['.cpp']).flatMap((path) => tableCommands(readFileSync(join(repo, path), 'utf8')));
}

/** The names in the first column of the table under the markdown heading `## {heading}`. */
function docNames(doc, heading) {
  const section = doc.split(/^## /m).find((part) => part.startsWith(`${heading}\n`) || part.startsWith(`${heading} `));
  return section ? [...section.matchAll(/^\| `([^`]+)` \|/gm)].map((m) => m[1]) : [];
}

/** The names host/bridge/page_scripts.h declares, e.g. `kLinkChannel = "talvoOpenLink"`, by the constant's last word. */
const declared = (header, kind) =>
  [...stripComments(header).matchAll(new RegExp(`\\bk\\w*${kind}\\s*=\\s*"([^"]+)"`, 'g'))].map((m) => m[1]);

/**
 * The contract's breaches: a name one side has and another lacks. `sources` holds the doc
 * (docs/commands.md), the host's command table, page_scripts.h and roles.h, the page's commands.js and
 * the other page/src/host/ modules (path → source). [] when every side names the same.
 */
function contractBreaches({ doc, table, scripts, roles, commands, pageHost }) {
  const pageFunctions = Object.values(pageHost).flatMap((source) =>
    [...stripComments(source).matchAll(/\bglobalThis\.(\w+)\s*=[^=]/g)].map((m) => m[1]));
  const kinds = [
    ['command', {
      'docs/commands.md': docNames(doc, 'Commands'),
      "the host's command table": tableCommands(table),
      'page/src/host/commands.js': [...stripComments(commands).matchAll(/\binvoke\s*\(\s*'([a-z_]+)'/g)].map((m) => m[1]),
    }],
    ['role', {
      'docs/commands.md': docNames(doc, 'Roles'),
      'host/roles.h': declared(roles, 'Role'),
      'page/src/host/roles.js': pageRoles(pageHost['page/src/host/roles.js'] ?? ''),
    }],
    ['channel', { 'docs/commands.md': docNames(doc, 'Channels'), 'host/bridge/page_scripts.h': declared(scripts, 'Channel') }],
    ['page function', {
      'docs/commands.md': docNames(doc, 'Page functions'),
      'host/bridge/page_scripts.h': declared(scripts, 'Function'),
      'page/src/host/': pageFunctions,
    }],
  ];
  const found = [];
  for (const [kind, sides] of kinds) {
    const all = new Set(Object.values(sides).flat());
    for (const name of all) {
      const lacking = Object.keys(sides).filter((side) => !sides[side].includes(name));
      if (lacking.length) found.push(`the ${kind} ${name} is missing from ${lacking.join(' and ')}`);
    }
  }
  return found;
}

function readContract() {
  const read = (path) => readFileSync(join(repo, path), 'utf8');
  const pageHost = {};
  for (const path of walk(repo, 'page/src/host', ['.js'])) pageHost[path] = read(path);
  return {
    doc: read('docs/commands.md'),
    table: read('host/bridge/command_table.cpp'),
    scripts: read('host/bridge/page_scripts.h'),
    roles: read('host/roles.h'),
    commands: read('page/src/host/commands.js'),
    pageHost,
  };
}

test('the page keeps its layering, its one home for command names and its screens\' own elements', () => {
  const hostCommands = hostCommandNames();
  assert.ok(hostCommands.length > 10, `the host's command table was found (${hostCommands.length} names)`);
  const ids = markupIds(readFileSync(join(repo, 'page/index.html'), 'utf8'));
  assert.deepEqual(breaches(readPage(), ids, hostCommands), []);
});

test('each kind of breach is found', () => {
  const ids = new Set(['toast', 'modal-ok', 'd-bal', 'w-bal', 'm-sync']);
  const ok = {
    'page/src/host/commands.js': "export const nodeStatus = () => invoke('node_status', {});",
    'page/src/lib/dom.js': "export const $ = (id) => document.getElementById(id); $('toast');",
    'page/src/state/account.js': "import { toast } from '../lib/dom.js';",
    'page/src/screens/wallet/index.js':
      "import { ACCT } from '../../state/account.js';\nimport { get } from '../../../wallet/wallet.js';\n$('w-bal');",
    'page/src/screens/dashboard/index.js': "import { x } from './node-card.js';\n$('d-bal'); // not 'w-bal', see confirm(x)",
    'page/src/app.js': "import * as dash from './screens/dashboard/index.js';",
    'page/src/host/roles.js': "export const NODE_ROLE = 'node';",
    'page/src/lib/role-names.js': "const NAMES = { [NODE_ROLE]: 'node' };",
  };
  assert.deepEqual(breaches(ok, ids, ['node_status']), [], 'the fixture itself keeps the rule');
  const cases = [
    ['screen imports a screen', 'page/src/screens/dashboard/scan.js', "import { refreshBalance } from '../wallet/scan.js';", /imports page\/src\/screens\/wallet\/scan\.js/],
    ['screen imports the entry', 'page/src/screens/earn/index.js', "import '../../app.js';", /imports page\/src\/app\.js/],
    ['state imports a screen', 'page/src/state/node.js', "export { x } from '../screens/mining/index.js';", /screen module page\/src\/screens\/mining/],
    ['lib imports a screen lazily', 'page/src/lib/poll.js', "const m = await import('../screens/network/index.js');", /screen module/],
    ['command name in a screen', 'page/src/screens/mining/index.js', "await invoke('node_status', {});", /calls a host command by name/],
    ['command name in the wallet library', 'page/wallet/keys.js', 'invoke(`lan_ip`)', /calls a host command by name/],
    ['bare confirm', 'page/src/screens/network/index.js', 'if (!confirm(question)) return;', /bare browser dialog/],
    ['bare prompt on window', 'page/src/screens/wallet/flows.js', "const p = window.prompt('pass');", /bare browser dialog/],
    ['two screens write one id', 'page/src/screens/wallet/scan.js', "$('d-bal').textContent = total;", /#d-bal is named by the screens dashboard and wallet/],
    ['a lower layer writes a screen id', 'page/src/state/node.js', "setDot('m-sync', 'g');", /state\/node\.js names the screen element #m-sync/],
    ['a role spelled in a screen', 'page/src/screens/network/index.js', "await stopChild('node', stopNode);", /network\/index\.js spells the role node/],
    ['a role spelled in state', 'page/src/state/children.js', 'const up = watchdog.state(`node`);', /children\.js spells the role node/],
    ['a command the host lacks', 'page/src/host/commands.js', "export const nodeStatus = () => invoke('node_status', {});\nexport const f = () => invoke('fly', {});", /calls node_status, fly/],
  ];
  for (const [name, path, source, want] of cases) {
    const found = breaches({ ...ok, [path]: source }, ids, ['node_status']);
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});

test('no import in the page runs up a floor', () => {
  assert.deepEqual(floorBreaches(readPage()), []);
});

test('an import up a floor is found', () => {
  const ok = {
    'page/wallet/tx.js': "import { hex } from './address.js';",
    'page/src/host/local-http.js': "import { fetchBounded } from '../../wallet/wallet.js';\nimport { invoke } from './bridge.js';",
    'page/src/lib/role-names.js': "import { NODE_ROLE } from '../host/roles.js';",
    'page/src/state/account.js': "import { tab } from '../router.js';\nimport { toast } from '../lib/dom.js';",
    'page/src/router.js': "import { $ } from './lib/dom.js';",
    'page/src/screens/wallet/send.js': "import { ACCT } from '../../state/account.js';\nimport { x } from './review.js';",
    'page/src/app.js': "import * as wallet from './screens/wallet/index.js';",
  };
  assert.deepEqual(floorBreaches(ok), [], 'the fixture itself keeps the floors');
  const cases = [
    ['host/ imports lib/', 'page/src/host/quit-question.js', "import { askFirst } from '../lib/modal.js';", /host\/ sits below lib\//],
    ['lib/ imports state/', 'page/src/lib/log-view.js', "import { ACCT } from '../state/account.js';", /lib\/ sits below state\//],
    ['lib/ imports the router', 'page/src/lib/dom.js', "const r = await import('../router.js');", /lib\/ sits below state\//],
    ['the wallet library imports the page', 'page/wallet/keys.js', "import { toast } from '../src/lib/dom.js';", /the wallet library sits below lib\//],
    ['a file on no floor', 'page/src/helpers.js', '', /page\/src\/helpers\.js is on no floor/],
  ];
  for (const [name, path, source, want] of cases) {
    const found = floorBreaches({ ...ok, [path]: source });
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});

test('the page, the host and docs/commands.md name the same commands, channels and page functions', () => {
  const contract = readContract();
  assert.ok(tableCommands(contract.table).length > 10, 'the host\'s command table was found');
  assert.deepEqual(contractBreaches(contract), []);
});

test('a name on one side of the contract only is found', () => {
  const ok = {
    doc: [
      '# Contract', '## Commands (page to host)', '| command | lane |', '|---|---|', '| `node_status` | process |',
      '## Roles', '| `node` | the full node |',
      '## Channels (page to host)', '| `talvoCommand` | a call |',
      '## Page functions (host to page)', '| `__talvoAskQuit` | roles |',
    ].join('\n'),
    table: '{"node_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(x); }},',
    scripts: 'inline constexpr const char* kCommandChannel = "talvoCommand";\ninline constexpr const char* kAskQuitFunction = "__talvoAskQuit";',
    roles: 'inline constexpr const char* kNodeRole = "node";',
    commands: "export const nodeStatus = () => invoke('node_status', {});",
    pageHost: {
      'page/src/host/quit-question.js': 'globalThis.__talvoAskQuit = askQuit;',
      'page/src/host/roles.js': "export const NODE_ROLE = 'node';",
    },
  };
  assert.deepEqual(contractBreaches(ok), [], 'the fixture itself keeps the contract');
  const cases = [
    ['a command in the table only', { table: `${ok.table}\n{"fly", {[](Arguments&, AppContext&, Procs&) { return answer(1); }, Lane::lookup}},` },
      /command fly is missing from docs\/commands\.md and page\/src\/host\/commands\.js/],
    ['a command in the doc only', { doc: ok.doc.replace('| `node_status` | process |', '| `node_status` | process |\n| `fly` | lookup |') },
      /command fly is missing from the host's command table and page\/src\/host\/commands\.js/],
    ['a command on the page only', { commands: `${ok.commands}\nexport const fly = () => invoke('fly', {});` }, /command fly is missing from docs/],
    ['a channel on the host only', { scripts: `${ok.scripts}\ninline constexpr const char* kLinkChannel = "talvoOpenLink";` },
      /channel talvoOpenLink is missing from docs\/commands\.md$/],
    ['a role on the host only', { roles: `${ok.roles}\ninline constexpr const char* kGpuRole = "gpu";` },
      /role gpu is missing from docs\/commands\.md and page\/src\/host\/roles\.js/],
    ['a role on the page only', { pageHost: { ...ok.pageHost, 'page/src/host/roles.js': "export const NODE_ROLE = 'node';\nexport const GPU_ROLE = 'gpu';" } },
      /role gpu is missing from docs\/commands\.md and host\/roles\.h/],
    ['a page function on the page only', { pageHost: { ...ok.pageHost, 'page/src/host/x.js': 'globalThis.__talvoNotify = n;' } },
      /page function __talvoNotify is missing from docs\/commands\.md and host\/bridge\/page_scripts\.h/],
    ['a page function the page no longer offers', { pageHost: { 'page/src/host/roles.js': ok.pageHost['page/src/host/roles.js'] } }, /page function __talvoAskQuit is missing from page\/src\/host\//],
    ['a page function commented out on the host', { scripts: ok.scripts.replace('inline constexpr const char* kAsk', '// inline constexpr const char* kAsk') },
      /__talvoAskQuit is missing from host\/bridge\/page_scripts\.h/],
  ];
  for (const [name, change, want] of cases) {
    const found = contractBreaches({ ...ok, ...change });
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});
