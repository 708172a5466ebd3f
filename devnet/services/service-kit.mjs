// Shared plumbing of the node stand-ins: command-line options, JSON replies, and the fault knobs that
// tests and demos flip at run time through POST /__control (GET /__control shows knobs and records).
import { createServer } from 'node:http';
import { parseArgs } from 'node:util';

/** Reads --port and the service's own options; exits with a usage line on anything unknown. */
export function readOptions(name, options) {
  try {
    return parseArgs({ options: { port: { type: 'string' }, ...options }, strict: true }).values;
  } catch (e) {
    const list = Object.keys({ port: 1, ...options }).map((o) => `[--${o} V]`).join(' ');
    console.error(`${e.message}\nusage: node ${name} ${list}`);
    process.exit(1);
  }
}

export const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

/**
 * Starts a service. route({method, path, query, headers, body}) answers {status, json} or {status, text}.
 * knobs: down (connections are dropped), slowMs (delay before each answer), notJson (an HTML page instead
 * of the reply), endless (the answer starts and never ends), padBytes (a "pad" member of that many bytes
 * added to every JSON object answered), plus the service's own; control(knobs) runs after each change; state() adds records to
 * GET /__control. cors(origin) gives the allowed origin or null.
 */
export async function serve({ port, knobs, route, cors, control = () => {}, state = () => ({}) }) {
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://stand-in');
    const body = await readBody(req);
    const headers = {};
    const allowed = cors(req.headers.origin);
    if (allowed) {
      headers['Access-Control-Allow-Origin'] = allowed;
      headers['Access-Control-Allow-Headers'] = 'Content-Type, Authorization';
      headers['Access-Control-Allow-Methods'] = 'GET, POST, OPTIONS';
      headers.Vary = 'Origin';
    }
    const send = (status, type, text) => res.writeHead(status, { ...headers, 'Content-Type': type }).end(text);
    if (url.pathname === '/__control') {
      if (req.method === 'POST') {
        Object.assign(knobs, JSON.parse(body || '{}'));
        control(knobs);
      }
      return send(200, 'application/json', JSON.stringify({ knobs, ...state() }));
    }
    if (knobs.down) return req.socket.destroy();
    if (req.method === 'OPTIONS') return send(204, 'text/plain', '');
    if (knobs.slowMs) await pause(knobs.slowMs);
    if (knobs.notJson) return send(200, 'text/html', '<!doctype html><title>502 Bad Gateway</title><h1>Bad Gateway</h1>');
    if (knobs.endless) return res.writeHead(200, { ...headers, 'Content-Type': 'application/json' }).write('{"pad":"');
    const reply = await route({ method: req.method, path: url.pathname, query: url.searchParams, headers: req.headers, body });
    if (reply.json !== undefined) {
      const padded = knobs.padBytes && reply.json?.constructor === Object ? { ...reply.json, pad: 'x'.repeat(knobs.padBytes) } : reply.json;
      return send(reply.status ?? 200, 'application/json', JSON.stringify(padded));
    }
    send(reply.status ?? 200, 'text/plain', reply.text ?? '');
  });
  await new Promise((ok, fail) => server.once('error', fail).listen(port, '127.0.0.1', ok));
  return server;
}
