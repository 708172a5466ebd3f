// The node stand-ins of devnet/services (coordinator, model runner) on free ports, with their knobs.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const SERVICES = fileURLToPath(new URL('../../devnet/services/', import.meta.url));

/**
 * Starts devnet/services/<name>.mjs on a free port with `args`. Gives {origin, control(knobs), state(), stop()};
 * control() sets knobs, state() reads knobs and records (GET /__control).
 */
export async function startService(name, args = []) {
  const child = spawn(process.execPath, [`${SERVICES}${name}.mjs`, '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((ok) => child.once('exit', ok));
  const origin = await new Promise((ok, fail) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+/);
      if (found) ok(found[0]);
    });
    child.once('exit', (code) => fail(new Error(`${name} ended (${code}): ${out}`)));
  });
  const controlUrl = `${origin}/__control`;
  return {
    origin,
    control: async (knobs) => (await fetch(controlUrl, { method: 'POST', body: JSON.stringify(knobs) })).json(),
    state: async () => (await fetch(controlUrl)).json(),
    stop: async () => {
      if (child.exitCode === null) child.kill();
      await exited;
    },
  };
}
