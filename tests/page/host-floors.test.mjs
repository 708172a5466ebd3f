// The host's floors, read from its includes: the shells (shell/) stand on the bridge (bridge/), the
// bridge on the commands (commands/), the commands on the core (the files at host/'s top), the core on
// the platform layer (platform/), and that on the bottom: the top-level files that include nothing of the
// host (result.h, app_id.h...). A file includes only from its own floor or below.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const FLOORS = ['bottom', 'platform', 'core', 'commands', 'bridge', 'shell'];

/** The host files a file includes (paths under host/), given every host file: path → source. */
function includes(path, files) {
  const found = [];
  for (const [, name] of files[path].matchAll(/^#include "([^"]+)"/gm)) {
    const target = [posix.join(posix.dirname(path), name), posix.join('host', name)].find((p) => p in files);
    if (target) found.push(target); // generated headers (the build profile) live in the build
  }
  return found;
}

function floorOf(path, files) {
  const [, first, rest] = /^host\/([^/]+)(\/.*)?$/.exec(path);
  if (rest) return FLOORS.includes(first) ? first : `an unknown floor (${first}/)`;
  return includes(path, files).length ? 'core' : 'bottom';
}

/** Every include that runs up a floor, as texts; [] when none does. */
function upwardIncludes(files) {
  const found = [];
  for (const path of Object.keys(files)) {
    const floor = floorOf(path, files);
    for (const target of includes(path, files)) {
      const above = floorOf(target, files);
      if (FLOORS.indexOf(above) > FLOORS.indexOf(floor)) found.push(`${path} (${floor}) includes ${target} (${above})`);
    }
  }
  return found;
}

test('no include in host/ runs up a floor', () => {
  const files = {};
  for (const name of readdirSync(join(repo, 'host'), { recursive: true })) {
    if (/\.(h|cpp)$/.test(name)) files[posix.join('host', name)] = readFileSync(join(repo, 'host', name), 'utf8');
  }
  assert.ok(Object.keys(files).some((p) => floorOf(p, files) === 'platform'), 'the platform layer was read');
  assert.deepEqual(upwardIncludes(files), []);
});

test('an include that runs up a floor is found', () => {
  const ok = {
    'host/result.h': '#include <string>',
    'host/app_id.h': '',
    'host/app_context.h': '#include "app_id.h"\n#include "result.h"',
    'host/platform/paths.h': '#include "result.h"',
    'host/platform/posix/paths.cpp': '#include "platform/paths.h"\n#include "app_id.h"\n#include "build_profile.h"',
    'host/commands/probes.cpp': '#include "app_context.h"\n#include "platform/paths.h"',
    'host/bridge/command_table.cpp': '#include "commands/probes.cpp"',
    'host/shell/gtk/main.cpp': '#include "bridge/command_table.cpp"\n#include "main_window.h"',
    'host/shell/gtk/main_window.h': '',
  };
  assert.deepEqual(upwardIncludes(ok), [], 'the fixture itself keeps the floors');
  const cases = [
    ['the platform layer names the core', 'host/platform/posix/paths.cpp', '#include "app_context.h"', /paths\.cpp \(platform\) includes host\/app_context\.h \(core\)/],
    ['the bridge names a shell', 'host/bridge/command_table.cpp', '#include "shell/gtk/main_window.h"', /\(bridge\) includes host\/shell\/gtk\/main_window\.h \(shell\)/],
    ['a command names the bridge', 'host/commands/probes.cpp', '#include "bridge/command_table.cpp"', /\(commands\) includes .* \(bridge\)/],
    ['a bottom header that grew an include is core', 'host/result.h', '#include "app_context.h"', /platform\/paths\.h \(platform\) includes host\/result\.h \(core\)/],
  ];
  for (const [name, path, source, want] of cases) {
    const found = upwardIncludes({ ...ok, [path]: source });
    assert.ok(found.some((text) => want.test(text)), `${name}: ${JSON.stringify(found)}`);
  }
});
