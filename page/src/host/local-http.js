// Requests to a local model runner: through the host's relay in the window (the page's own origin is not
// one a runner accepts), straight from the page in browser mode. Replies are parsed as JSON.
import { isDesktop } from './bridge.js';
import { localHttp } from './commands.js';

/** Browser mode: the body is read whatever the status; only a network failure or non-JSON fails. */
async function fetchJson(url, init, key) {
  if (key) init.headers.Authorization = `Bearer ${key}`;
  const res = await fetch(url, init);
  return JSON.parse(await res.text());
}

/** GET url with an optional bearer key; resolves to the parsed reply. */
export async function hget(url, key) {
  if (isDesktop) return JSON.parse(await localHttp('GET', url, '', key || null));
  return fetchJson(url, { method: 'GET', headers: {} }, key);
}

/** POST obj as JSON with an optional bearer key; resolves to the parsed reply. */
export async function hpost(url, obj, key) {
  const body = JSON.stringify(obj);
  if (isDesktop) return JSON.parse(await localHttp('POST', url, body, key || null));
  return fetchJson(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body }, key);
}
