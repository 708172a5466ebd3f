// The Debian package: built once (make package), unpacked into a temporary root, its metadata checked,
// and the installed app started with a clean home.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { childProcesses, isAlive, missingPrerequisite, newSession, startDriver, waitFor } from '../lib/webdriver.mjs';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const APP_ID = 'org.talvo.desktop';
const APP_DIR = 'usr/lib/talvo-desktop';
const skip = missingPrerequisite({ binary: false });

describe('installable package', { skip }, () => {
  let deb;
  let root;
  before(() => {
    // The release build behind it takes minutes: once for the whole file.
    const out = execFileSync('make', ['--no-print-directory', 'package'], { cwd: repo, encoding: 'utf8', timeout: 30 * 60e3 });
    deb = out.trim().split('\n').at(-1);
    root = mkdtempSync(join(tmpdir(), 'talvo-package-'));
    execFileSync('dpkg', ['-x', deb, root]);
  });
  after(() => root && rmSync(root, { recursive: true, force: true }));

  test('layout: executable with its tool directory, launcher, desktop entry, icons, metadata', () => {
    const files = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' })
      .split('\n').filter(Boolean).map((line) => line.split(/\s+/).slice(5).join(' ').replace(/^\.\//, ''));
    for (const path of [
      `${APP_DIR}/talvo-desktop`, `${APP_DIR}/bin/`, 'usr/bin/talvo-desktop',
      `usr/share/applications/${APP_ID}.desktop`, `usr/share/metainfo/${APP_ID}.metainfo.xml`,
      `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`, `usr/share/icons/hicolor/48x48/apps/${APP_ID}.png`,
      `usr/share/icons/hicolor/256x256/apps/${APP_ID}.png`,
    ]) assert.ok(files.includes(path), `${path} in ${files.join(', ')}`);
    // No stand-in tools: the user puts the real ones into the tool directory.
    assert.deepEqual(files.filter((f) => f.startsWith(`${APP_DIR}/bin/`) && f !== `${APP_DIR}/bin/`), []);
    assert.match(readFileSync(join(root, 'usr/bin/talvo-desktop'), 'utf8'), new RegExp(`exec /${APP_DIR}/talvo-desktop "\\$@"`));
    const png = readFileSync(join(root, `usr/share/icons/hicolor/48x48/apps/${APP_ID}.png`));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [48, 48]);
    // Found by dpkg-shlibdeps, not written by hand.
    const depends = execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' });
    for (const lib of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libbrotli1']) assert.match(depends, new RegExp(lib));
  });

  test('the desktop entry and the AppStream metadata validate', () => {
    execFileSync('desktop-file-validate', [join(root, `usr/share/applications/${APP_ID}.desktop`)]);
    execFileSync('appstreamcli', ['validate', '--no-net', '--pedantic', join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`)]);
  });

  // A release takes no --automation switch (nothing may drive the page that holds the wallet), so the
  // app is watched from outside: it stays up and makes its private data directory.
  test('the installed app starts with a clean home: it stays up with a private data directory', async () => {
    const home = mkdtempSync(join(tmpdir(), 'talvo-home-'));
    const app = spawn(join(root, APP_DIR, 'talvo-desktop'), [], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: '', XDG_CONFIG_HOME: '', XDG_CACHE_HOME: '', NO_AT_BRIDGE: '1' },
      stdio: 'ignore',
    });
    try {
      const data = join(home, '.local', 'share', APP_ID);
      await waitFor(() => existsSync(join(data, 'webview')), 20000, 'the data directory');
      assert.equal(statSync(data).mode & 0o777, 0o700);
      await new Promise((done) => setTimeout(done, 2000));
      assert.equal(app.exitCode, null, 'still running');
    } finally {
      if (app.exitCode === null) {
        app.kill();
        await once(app, 'exit');
      }
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('the release build refuses WebDriver sessions even when asked for automation', async () => {
    const home = mkdtempSync(join(tmpdir(), 'talvo-home-'));
    const driver = await startDriver({ HOME: home, XDG_DATA_HOME: '', XDG_CONFIG_HOME: '', XDG_CACHE_HOME: '' });
    const binary = join(root, APP_DIR, 'talvo-desktop');
    try {
      await assert.rejects(newSession(driver, { binary, timeout: 15000 }));
    } finally {
      // The driver leaves behind the app it started and waited for in vain.
      const apps = childProcesses(driver.pid).filter((p) => p.args[0] === binary);
      for (const app of apps) process.kill(app.pid);
      await waitFor(() => apps.every((app) => !isAlive(app.pid)), 10000, 'the app to end');
      await driver.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
