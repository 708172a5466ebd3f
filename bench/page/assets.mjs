// The shipped page's size per file, raw and Brotli-compressed at the asset table's quality (11),
// against the budget of 100 KB compressed for the whole table.
//   node bench/page/assets.mjs [dist folder, default build/page/dist]
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const BUDGET = 100 * 1000;
const repo = fileURLToPath(new URL('../..', import.meta.url));
const dist = resolve(process.argv[2] ?? join(repo, process.env.TALVO_BUILD_DIR ?? 'build', 'page', 'dist'));

const rows = readdirSync(dist).sort().map((name) => {
  const raw = readFileSync(join(dist, name));
  const brotli = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  return { file: name, raw: raw.length, brotli };
});
const total = { file: 'total', raw: rows.reduce((s, r) => s + r.raw, 0), brotli: rows.reduce((s, r) => s + r.brotli, 0) };
console.table([...rows, total]);
console.log(`brotli total ${total.brotli} B of ${BUDGET} B (${((100 * total.brotli) / BUDGET).toFixed(1)} %)`);
if (rows.length !== 7 || total.brotli >= BUDGET) {
  console.error('over budget or not seven files');
  process.exit(1);
}
