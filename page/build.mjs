// Bundles the page sources into the seven files the host serves (and any static server can serve).
// usage: node page/build.mjs --profile devnet --out build/page/dist
import { build } from 'esbuild';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: { profile: { type: 'string', default: 'devnet' }, out: { type: 'string' } },
});
const out = resolve(values.out ?? join(here, '..', 'build', 'page', 'dist'));
const profile = JSON.parse(await readFile(join(here, '..', 'profiles', `${values.profile}.json`), 'utf8'));

await mkdir(out, { recursive: true });
const common = {
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
  // DEVNET is a bare boolean so that the bundler drops devnet-only code from release builds.
  define: { PROFILE: JSON.stringify(profile), DEVNET: String(profile.shipsStandIns === true) },
};
// The page sources import the wallet library by its source path (so they also run unbundled under
// node); in the bundle that import becomes the shipped sibling file ./wallet.js.
const walletEntry = join(here, 'wallet', 'wallet.js');
const shippedWallet = {
  name: 'shipped-wallet',
  setup(b) {
    b.onResolve({ filter: /\/wallet\/wallet\.js$/ }, (args) =>
      resolve(args.resolveDir, args.path) === walletEntry ? { path: './wallet.js', external: true } : undefined);
  },
};
await Promise.all([
  build({ ...common, entryPoints: [join(here, 'src', 'app.js')], outfile: join(out, 'app.js'), plugins: [shippedWallet] }),
  build({ ...common, entryPoints: [join(here, 'wallet', 'wallet.js')], outfile: join(out, 'wallet.js'), external: ['./crypto-bundle.mjs'] }),
  build({ ...common, entryPoints: [join(here, 'wallet', 'crypto-bundle.js')], outfile: join(out, 'crypto-bundle.mjs') }),
]);
await copyFile(join(here, 'style.css'), join(out, 'style.css'));
for (const f of ['logo.svg', 'vantrel-logo.svg']) await copyFile(join(here, 'assets', f), join(out, f));
await writeFile(join(out, 'index.html'), fillPage(await readFile(join(here, 'index.html'), 'utf8'), profile));

// The markup carries the profile's link targets and the web origins the page may talk to (its
// Content-Security-Policy); local model runners are reached on any loopback port.
function fillPage(html, p) {
  const origin = (url) => new URL(url).origin;
  const attr = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
  const values = {
    CONNECT_SRC: [...new Set([origin(p.explorerApi), origin(p.coordinatorApi)])].join(' ') + ' http://127.0.0.1:* http://localhost:*',
    EXPLORER_WEB: new URL(p.explorerWeb).href,
    WEBSITE_URL: new URL(p.websiteUrl).href,
    WEB_WALLET_URL: new URL(p.webWalletUrl).href,
  };
  return html.replace(/%([A-Z_]+)%/g, (m, key) => {
    if (!(key in values)) throw new Error(`index.html: unknown placeholder ${m}`);
    return attr(values[key]);
  });
}
