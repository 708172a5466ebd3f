// Requests to a local model runner: through the host's relay in the window (the page's own origin is not
// one a runner accepts), straight from the page in browser mode. Replies are parsed as JSON.
import { fetchBounded } from '../../wallet/wallet.js';
import { isDesktop } from './bridge.js';
import { localHttp } from './commands.js';

// Browser mode's time limits, those the host's relay keeps in the window: a model list is quick,
// a long answer from a local model is not.
export const RUNNER_GET_TIMEOUT_MS = 10000;
export const RUNNER_POST_TIMEOUT_MS = 180000;

/** Browser mode: the body is read whatever the status; a network failure, time-out, oversized answer or non-JSON fails. */
async function fetchJson(url, init, key, timeoutMs) {
  if (key) init.headers.Authorization = `Bearer ${key}`;
  const res = await fetchBounded(url, init, timeoutMs, { timedOut: 'model runner timed out', tooLarge: 'model runner answer too large' });
  return JSON.parse(res.text);
}

/** GET url with an optional bearer key; resolves to the parsed reply. */
export async function hget(url, key) {
  if (isDesktop) return JSON.parse(await localHttp('GET', url, '', key || null));
  return fetchJson(url, { method: 'GET', headers: {} }, key, RUNNER_GET_TIMEOUT_MS);
}

/** POST obj as JSON with an optional bearer key; resolves to the parsed reply. */
export async function hpost(url, obj, key) {
  const body = JSON.stringify(obj);
  if (isDesktop) return JSON.parse(await localHttp('POST', url, body, key || null));
  return fetchJson(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body }, key, RUNNER_POST_TIMEOUT_MS);
}
