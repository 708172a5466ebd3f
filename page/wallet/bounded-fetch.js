// Requests to services outside the page, each with a time limit and a cap on the answer it reads,
// so that no slow, endless or huge answer can stall or swamp the page.

/** The largest answer read from any outside service: far above any real one, small enough to parse at once. */
export const MAX_ANSWER_BYTES = 4 * 1024 * 1024;

/** The answer's text; fails with the error `tooLargeText`, without reading on, once it passes maxBytes. */
async function answerText(res, tooLargeText, maxBytes) {
  const tooLarge = () => new Error(tooLargeText);
  if (Number(res.headers.get('content-length')) > maxBytes) throw tooLarge();
  if (!res.body) return '';
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    size += value.length;
    if (size > maxBytes) {
      reader.cancel().catch(() => {});
      throw tooLarge();
    }
    text += decoder.decode(value, { stream: true });
  }
}

/**
 * One request, cut off with the error `timedOut` once timeoutMs pass before its answer is read whole,
 * or with `tooLarge` once the answer passes `maxBytes` (MAX_ANSWER_BYTES unless the caller expects a
 * larger one): gives { status, ok, text }.
 */
export async function fetchBounded(url, init, timeoutMs, { timedOut = 'timed out', tooLarge = 'answer too large', maxBytes = MAX_ANSWER_BYTES } = {}) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error(timedOut)), timeoutMs);
  try {
    const res = await fetch(url, { ...init, signal: abort.signal });
    return { status: res.status, ok: res.ok, text: await answerText(res, tooLarge, maxBytes) };
  } catch (err) {
    throw abort.signal.aborted ? abort.signal.reason : err;
  } finally {
    clearTimeout(timer);
  }
}
