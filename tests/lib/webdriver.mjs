// A small W3C WebDriver client for WebKitWebDriver, and helpers that start the real host window under it.
// Every driver gets a free port and a fresh XDG_DATA_HOME, so test files can run side by side.
import { spawn } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));
export const BUILD_DIR = resolve(repo, process.env.TALVO_BUILD_DIR ?? 'build');
export const HOST_BINARY = join(BUILD_DIR, 'app', 'talvo-desktop');
export const DRIVER_BINARY = '/usr/bin/WebKitWebDriver';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
/** How long a click waits for a passing toast to uncover its element, as a person would. */
const COVERED_CLICK_MS = 6000;
/** WebDriver's codes of the keys a keyboard-only user needs besides text. */
export const KEYS = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Escape: '\uE00C', Space: '\uE00D', ArrowUp: '\uE013', ArrowDown: '\uE015',
};

/**
 * Why the desktop tests cannot run here, or false (the `skip` option of node:test). `binary` is the host
 * they start; false when the test makes it itself.
 */
export function missingPrerequisite({ binary = HOST_BINARY } = {}) {
  if (binary && !existsSync(binary)) return `no host build at ${binary}`;
  if (!existsSync(DRIVER_BINARY)) return 'WebKitWebDriver is not installed (webkit2gtk-driver)';
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) return 'no display (run under xvfb-run)';
  return false;
}

export async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

/** A fresh home for one test: data (XDG_DATA_HOME) and config (XDG_CONFIG_HOME) folders; remove() deletes it. */
export function tempHome() {
  const root = mkdtempSync(join(tmpdir(), 'talvo-desktop-'));
  const home = { root, data: join(root, 'data'), config: join(root, 'config'), cache: join(root, 'cache') };
  for (const dir of [home.data, home.config, home.cache]) mkdirSync(dir);
  home.env = { XDG_DATA_HOME: home.data, XDG_CONFIG_HOME: home.config, XDG_CACHE_HOME: home.cache };
  home.remove = () => rmSync(root, { recursive: true, force: true, maxRetries: 10 });
  return home;
}

/**
 * Makes a stand-in the default handler of `schemes` in `home` (before the driver starts); it records every
 * URL it is given. Gives a function that reads the recorded URLs.
 */
export function fakeSystemHandler(home, schemes = ['http', 'https', 'mailto']) {
  const log = join(home.root, 'opened.txt');
  const script = join(home.root, 'open.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const types = schemes.map((scheme) => `x-scheme-handler/${scheme}`);
  mkdirSync(join(home.data, 'applications'), { recursive: true });
  writeFileSync(
    join(home.data, 'applications', 'talvo-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${script} %u\nMimeType=${types.join(';')};\n`,
  );
  writeFileSync(
    join(home.config, 'mimeapps.list'),
    `[Default Applications]\n${types.map((type) => `${type}=talvo-test-opener.desktop\n`).join('')}`,
  );
  return () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
}

/**
 * A copy of the host executable in its own folder, so that its tool directory ("bin" beside it) can hold
 * test programs. Gives the path of the copy.
 */
export function hostCopy(dir) {
  mkdirSync(join(dir, 'bin'), { recursive: true });
  const copy = join(dir, 'talvo-desktop');
  copyFileSync(HOST_BINARY, copy);
  return copy;
}

async function call(method, url, body, signal) {
  const res = await fetch(url, {
    method,
    signal,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await res.json().catch(() => ({}));
  if (!res.ok) {
    const { error, message } = reply.value ?? {};
    throw new Error(`${method} ${url}: ${res.status} ${error ?? ''} ${message ?? ''}`.trim());
  }
  return reply.value;
}

const DRIVER_ENV = { NO_AT_BRIDGE: '1', MESA_SHADER_CACHE_DISABLE: 'true' };

/** Starts WebKitWebDriver with `env` added to its environment (the host inherits it). */
export async function startDriver(env = {}) {
  const port = await freePort();
  const child = spawn(DRIVER_BINARY, [`--port=${port}`], {
    env: { ...process.env, ...DRIVER_ENV, ...env },
    stdio: ['ignore', 'ignore', process.env.DEBUG_DRIVER ? 'inherit' : 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((ok) => child.once('exit', ok));
  const url = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${stderr}`);
    try {
      await call('GET', `${url}/status`);
      break;
    } catch (e) {
      if (tries > 100) throw e;
      await new Promise((ok) => setTimeout(ok, 50));
    }
  }
  return {
    url,
    pid: child.pid,
    stop: async () => {
      if (child.exitCode === null) child.kill();
      await exited;
    },
  };
}

/** Opens a session whose browser is the host `binary` started with `args`; gives up after `timeout` ms. */
export async function newSession(driver, { binary = HOST_BINARY, args = ['--automation'], timeout = 30000 } = {}) {
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } };
  const earlier = new Set(childProcesses(driver.pid).map((p) => p.pid));
  const value = await call('POST', `${driver.url}/session`, { capabilities }, AbortSignal.timeout(timeout));
  const host = childProcesses(driver.pid).find((p) => p.args[0] === binary && !earlier.has(p.pid));
  const base = `${driver.url}/session/${value.sessionId}`;
  const session = {
    id: value.sessionId,
    hostPid: host.pid,
    /** Runs `script` (a function body) in the page; gives its return value. */
    execute: (script, args = []) => call('POST', `${base}/execute/sync`, { script, args }),
    /** Runs `script` with a callback as its last argument; gives the value passed to the callback. */
    executeAsync: (script, args = []) => call('POST', `${base}/execute/async`, { script, args }),
    /** Calls `__HOST__.core.invoke` in the page; gives {ok, value} or {ok: false, error} with the raw rejection. */
    invoke: (name, args) =>
      session.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__HOST__.core.invoke(arguments[0], arguments[1]).then(
           (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        [name, args],
      ),
    url: () => call('GET', `${base}/url`),
    navigate: (url) => call('POST', `${base}/url`, { url }),
    setScriptTimeout: (ms) => call('POST', `${base}/timeouts`, { script: ms }),
    /**
     * Presses keys as a keyboard user would: each item is text typed character by character, a key name
     * of KEYS ("Tab", "Enter", ...), a chord of names (["Shift", "Tab"]) or a pause in milliseconds.
     */
    keys: (...items) => {
      const actions = [];
      for (const item of items) {
        if (typeof item === 'number') {
          actions.push({ type: 'pause', duration: item });
          continue;
        }
        const names = Array.isArray(item) ? item : [item];
        if (names.every((name) => name in KEYS)) {
          const codes = names.map((name) => KEYS[name]);
          for (const value of codes) actions.push({ type: 'keyDown', value });
          for (const value of codes.reverse()) actions.push({ type: 'keyUp', value });
        } else {
          for (const value of item) actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
        }
      }
      return call('POST', `${base}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions }] });
    },
    click: async (css) => {
      const element = await call('POST', `${base}/element`, { using: 'css selector', value: css });
      const until = Date.now() + COVERED_CLICK_MS;
      for (;;) {
        try {
          return await call('POST', `${base}/element/${element[ELEMENT]}/click`, {});
        } catch (e) {
          if (!/element click intercepted/.test(e.message) || Date.now() > until) throw e;
          await new Promise((done) => setTimeout(done, 200));
        }
      }
    },
    /** Waits for the page's question dialog; gives its text, then confirms it (true) or cancels it (false). */
    answerQuestion: async (accept) => {
      const text = await waitFor(
        () => session.execute("const d = document.getElementById('modal'); return d.open && document.getElementById('modal-text').textContent"),
        5000, 'the question dialog');
      await session.click(accept ? '#modal-ok' : '#modal-cancel');
      return text;
    },
    /** A PNG of the window. */
    screenshot: async () => Buffer.from(await call('GET', `${base}/screenshot`, undefined, AbortSignal.timeout(20000)), 'base64'),
    windowHandles: () => call('GET', `${base}/window/handles`),
    minimize: () => call('POST', `${base}/window/minimize`, {}),
    closeWindow: () => call('DELETE', `${base}/window`),
    /** Ends the session and waits for the host to end. */
    end: async () => {
      await call('DELETE', base).catch(() => {});
      await waitFor(() => !isAlive(host.pid), 10000, 'the host to end');
    },
  };
  return session;
}

/** Waits until `test()` answers a truthy value, polling every 50 ms; fails after `ms`. */
export async function waitFor(test, ms = 5000, what = 'condition') {
  const until = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

/** The live (not zombie) processes whose parent is `pid`: [{pid, name, args}]. */
export function childProcesses(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // pid (name) state ppid ...: the name may hold spaces and parentheses, so split after the last ")"
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) !== pid || state === 'Z') continue;
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean);
      found.push({ pid: Number(entry), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), args });
    } catch {
      // ended while we looked
    }
  }
  return found;
}

/** Whether process `pid` exists and is not a zombie. */
export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** The host process that `driver` launched, once it runs. */
export function hostProcess(driver, binary = HOST_BINARY) {
  return waitFor(() => childProcesses(driver.pid).find((p) => p.args[0] === binary), 10000, 'the host process');
}

/**
 * Where a chart's line lies across its canvas `id`: { from, to }, the fractions of the width of its
 * leftmost and rightmost line pixels (the line's own teal, fully opaque); null when no line is drawn.
 */
export const chartLineSpan = (session, id) => session.execute(`
  const canvas = document.getElementById(arguments[0]);
  const { data, width } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let left = width;
  let right = -1;
  for (let i = 0; i < data.length; i += 4) {
    const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
    if (!(a > 200 && r < 120 && g > 170 && b > 150)) continue;
    left = Math.min(left, (i / 4) % width);
    right = Math.max(right, (i / 4) % width);
  }
  return right < 0 ? null : { from: left / width, to: (right + 1) / width };`, [id]);
