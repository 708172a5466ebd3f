// The page's layering, read from its sources: screens import state/, lib/, host/ and the wallet
// library, never another screen; nothing below the screens imports one; host command names are
// written in host/commands.js only, in the host's table order; no two screens name the same
// element; the layers below the screens name only the shell's own elements; no bare browser dialog.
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

/**
 * The rule's breaches in `files` (path → source, paths from the repository root), given the markup's
 * ids and the host's command names in table order. [] when the page keeps the rule.
 */
function breaches(files, ids, hostCommands) {
  const found = [];
  const idsByScreen = new Map();
  for (const [path, raw] of Object.entries(files)) {
    const source = stripComments(raw);
    const screen = screenOf(path);
    const below = !screen && path !== 'page/src/app.js' && path.startsWith('page/src/');
    for (const [, specifier] of source.matchAll(/(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g)) {
      if (!specifier.startsWith('.')) continue;
      const target = posix.normalize(posix.join(posix.dirname(path), specifier));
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

/** The host's command names, in the order of its command table (wherever under host/ it lives). */
function hostCommandNames() {
  const names = [];
  for (const path of walk(repo, 'host', ['.cpp'])) {
    const source = readFileSync(join(repo, path), 'utf8');
    for (const m of source.matchAll(/\{"([a-z_]+)",\s*\{?\[\]\(Arguments/g)) names.push(m[1]);
  }
  return names;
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
    ['a command the host lacks', 'page/src/host/commands.js', "export const nodeStatus = () => invoke('node_status', {});\nexport const f = () => invoke('fly', {});", /calls node_status, fly/],
  ];
  for (const [name, path, source, want] of cases) {
    const found = breaches({ ...ok, [path]: source }, ids, ['node_status']);
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});
