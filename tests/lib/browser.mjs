// Headless Chromium (Debian's build, driven by playwright-core) and a static server for the page bundle.
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = fileURLToPath(new URL('../..', import.meta.url));
export const BUILD_DIR = resolve(repo, process.env.TALVO_BUILD_DIR ?? 'build');
export const DIST_DIR = join(BUILD_DIR, 'page', 'dist');
/** Screenshots for a reviewer; git-ignored. */
export const OUT_DIR = join(repo, 'tests', 'out');

/** The explorer the devnet page bundle talks to (its build profile). */
export const EXPLORER_API = JSON.parse(readFileSync(join(repo, 'profiles', 'devnet.json'), 'utf8')).explorerApi;

/** Answers the page's explorer requests from `origin` (a test ledger) instead of the profile's explorer. */
export async function routeExplorer(page, origin) {
  await page.route(`${EXPLORER_API}/**`, async (route) => {
    const { pathname, search } = new URL(route.request().url());
    try {
      route.fulfill({ response: await route.fetch({ url: origin + pathname + search }) });
    } catch {
      route.abort('connectionrefused');
    }
  });
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.svg': 'image/svg+xml', '.css': 'text/css' };

/** Serves a folder on 127.0.0.1 at a free port; resolves to { origin, close }. */
export async function serveStatic(dir) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    let body;
    try {
      if (!file.startsWith(root + sep)) throw new Error('outside the folder');
      body = readFileSync(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

/** A headless browser with a fresh profile; close() also removes the profile. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'talvo-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1200, height: 860 },
    locale: 'en-US',
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The devnet page bundle with `profile` members over the devnet profile (for example a stand-in on a free
 * port), as one self-contained app.js beside the other shipped files. Gives the folder; remove it when done.
 */
export async function buildTestPage(profile = {}) {
  const { build } = await import('esbuild');
  const dir = mkdtempSync(join(tmpdir(), 'talvo-page-'));
  for (const file of readdirSync(DIST_DIR)) copyFileSync(join(DIST_DIR, file), join(dir, file));
  const devnet = JSON.parse(readFileSync(join(repo, 'profiles', 'devnet.json'), 'utf8'));
  await build({
    entryPoints: [join(repo, 'page', 'src', 'app.js')],
    outfile: join(dir, 'app.js'),
    bundle: true,
    format: 'esm',
    target: 'es2022',
    logLevel: 'warning',
    allowOverwrite: true,
    define: { PROFILE: JSON.stringify({ ...devnet, ...profile }), DEVNET: 'true' },
  });
  return dir;
}
