// Starts a private talvo-ledger (port 0, temporary genesis file) for one test file.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const buildDir = process.env.TALVO_BUILD_DIR ?? fileURLToPath(new URL('../../build', import.meta.url));
export const toolPath = (name) => join(buildDir, 'devnet', 'ledger', name);

/**
 * genesis: { daaScore?, funds: [...] } as talvo-ledger reads it (amounts as numbers or digit strings).
 * Gives { url, control(path, body), stop() }; control POSTs JSON to the ledger's /_devnet/ endpoints.
 */
export async function startLedger(genesis = { funds: [] }, args = []) {
  const dir = await mkdtemp(join(tmpdir(), 'talvo-ledger-'));
  const file = join(dir, 'genesis.json');
  await writeFile(file, JSON.stringify(genesis));
  const child = spawn(toolPath('talvo-ledger'), ['--port', '0', '--genesis', file, '--daa-rate', '50', ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`talvo-ledger exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => {
      const m = /^listening on (\d+)$/.exec(line);
      if (m) resolve(Number(m[1]));
      else reject(new Error('unexpected first line: ' + line));
    });
  });
  child.removeAllListeners('exit');
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    async control(path, body) {
      const res = await fetch(url + '/_devnet/' + path, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const data = await res.json();
      if (!res.ok) throw new Error(`${path}: ${res.status} ${data.detail}`);
      return data;
    },
    async stop() {
      child.kill();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
