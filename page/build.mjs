// Bundles the page sources into the six files the host serves (and any static server can serve).
// usage: node page/build.mjs --profile devnet --out build/page/dist
import { build } from 'esbuild';
import { copyFile, mkdir, readFile } from 'node:fs/promises';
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
  define: { PROFILE: JSON.stringify(profile) },
};
await Promise.all([
  build({ ...common, entryPoints: [join(here, 'src', 'app.js')], outfile: join(out, 'app.js'), external: ['./wallet.js'] }),
  build({ ...common, entryPoints: [join(here, 'wallet', 'wallet.js')], outfile: join(out, 'wallet.js'), external: ['./crypto-bundle.mjs'] }),
  build({ ...common, entryPoints: [join(here, 'wallet', 'crypto-bundle.js')], outfile: join(out, 'crypto-bundle.mjs') }),
]);
for (const f of ['index.html', 'logo.svg', 'vantrel-logo.svg']) {
  await copyFile(join(here, f === 'index.html' ? '' : 'assets', f), join(out, f));
}
