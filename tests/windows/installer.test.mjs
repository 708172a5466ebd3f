// The Windows installer under Wine: a silent per-user install puts the program, the WebView2 loader, the
// tool directory, the uninstaller and a Start menu entry in place; a silent uninstall takes them away and
// leaves the user's data folder (wallet, logs) alone, and the user's own files in a folder chosen to install into.
// Run by scripts/run-tests.sh with TALVO_WINDOWS_INSTALLER (the setup program) and WINEPREFIX (the Windows
// tests' prefix).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const installer = process.env.TALVO_WINDOWS_INSTALLER;
const prefix = process.env.WINEPREFIX;
const wineRun = new URL('../../scripts/wine-run.sh', import.meta.url).pathname;

// Runs a Windows program and waits until every process of the prefix has ended: NSIS's uninstaller
// starts a copy of itself and returns at once.
function wine(...args) {
  // Wine's own complaints stay out of the report; a failure's error carries them.
  const out = execFileSync(wineRun, [prefix, ...args], { encoding: 'utf8', timeout: 120_000, stdio: 'pipe' });
  execFileSync('wineserver', ['-w'], { env: { ...process.env, WINEPREFIX: prefix }, timeout: 120_000 });
  return out;
}

// A folder the system names (%LOCALAPPDATA%, %APPDATA%) as a path of this machine.
function folder(variable) {
  return unixPath(wine('cmd', '/c', `echo %${variable}%`).trim());
}

function unixPath(windowsPath) {
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all' };
  return execFileSync('winepath', ['-u', windowsPath], { encoding: 'utf8', env, stdio: 'pipe' }).trim();
}

const programFiles = ['talvo-desktop.exe', 'WebView2Loader.dll', 'Uninstall TALVO Desktop.exe'];

test('the installer installs for the user alone and its uninstaller keeps the user\'s data', { skip: !installer && 'no installer built' }, () => {
  assert.match(installer, /TALVO-Desktop-\d+\.\d+\.\d+-setup\.exe$/);
  const programs = join(folder('LOCALAPPDATA'), 'Programs', 'TALVO Desktop');
  const roaming = folder('APPDATA');
  const shortcut = join(roaming, 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'TALVO Desktop.lnk');
  const data = join(roaming, 'org.talvo.desktop');

  wine(installer, '/S');
  for (const file of programFiles) {
    assert.ok(statSync(join(programs, file)).size > 0, `${file} installed`);
  }
  assert.ok(statSync(join(programs, 'bin')).isDirectory(), 'the tool directory beside the program');
  // A shell link names its target in the text of its path.
  const link = readFileSync(shortcut);
  assert.ok(link.includes(Buffer.from('talvo-desktop.exe')) || link.includes(Buffer.from('talvo-desktop.exe', 'utf16le')),
    'the Start menu entry starts the program');

  // What the program and its children write while in use.
  mkdirSync(join(data, 'logs'), { recursive: true });
  writeFileSync(join(data, 'logs', 'node.log'), 'synced\n');
  const runKey = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
  // The entry "Start TALVO when I log in" writes (its data does not matter here).
  wine('reg', 'add', runKey, '/v', 'TALVO Desktop', '/d', join(programs, 'talvo-desktop.exe'), '/f');

  wine(join(programs, 'Uninstall TALVO Desktop.exe'), '/S');
  assert.equal(existsSync(programs), false, 'the program folder is gone');
  assert.equal(existsSync(shortcut), false, 'the Start menu entry is gone');
  assert.equal(readFileSync(join(data, 'logs', 'node.log'), 'utf8'), 'synced\n', 'the user\'s data folder is kept');
  assert.throws(() => wine('reg', 'query', 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\org.talvo.desktop'),
    'the entry in the installed programs list is gone');
  assert.throws(() => wine('reg', 'query', runKey, '/v', 'TALVO Desktop'), 'the start-at-login entry is gone');
});

test('the uninstaller removes only what it installed from a folder the user chose that already held files', { skip: !installer && 'no installer built' }, () => {
  const chosenWindows = `${wine('cmd', '/c', 'echo %LOCALAPPDATA%').trim()}\\ChosenFolder`;
  const chosen = unixPath(chosenWindows);
  rmSync(chosen, { recursive: true, force: true });
  mkdirSync(join(chosen, 'bin'), { recursive: true });
  const userFiles = { [join(chosen, 'notes.txt')]: 'beside the program\n', [join(chosen, 'bin', 'my-script.cmd')]: 'in bin\n' };
  for (const [file, text] of Object.entries(userFiles)) writeFileSync(file, text);

  // NSIS takes the folder as the last argument, unquoted: a name without spaces keeps Wine from quoting it.
  wine(installer, '/S', `/D=${chosenWindows}`);
  for (const file of programFiles) assert.ok(statSync(join(chosen, file)).size > 0, `${file} installed`);

  wine(join(chosen, 'Uninstall TALVO Desktop.exe'), '/S');
  for (const file of programFiles) assert.equal(existsSync(join(chosen, file)), false, `${file} removed`);
  for (const [file, text] of Object.entries(userFiles)) assert.equal(readFileSync(file, 'utf8'), text, `${file} kept`);
});
