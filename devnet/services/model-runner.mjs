// Stand-in for a local model runner, speaking both dialects on one port: Ollama's /api/tags and /api/chat,
// and the OpenAI-compatible /v1/models and /v1/chat/completions. Its "model" is a tiny deterministic rule:
// a closed task gets the label that the input's words point to, an open task the input's first sentence.
// Replies carry the runners' usual extra members. Like a local runner it accepts page requests only from
// loopback web origins.
//   node devnet/services/model-runner.mjs [--port 11434] [--models a,b] [--key K] [--latency-ms N]
// Knobs (POST /__control, JSON): latencyMs, key (a bearer key every request must carry, or null),
// errorStatus (every answer gets this status and an error body), models, notJson, slowMs, down, endless, padBytes.
import { readOptions, serve, pause } from './service-kit.mjs';

const HINTS = {
  positive: ['love', 'great', 'excellent', 'happy'],
  negative: ['broken', 'terribl', 'slow', 'hate'],
  spam: ['free', 'win', 'click'],
  question: ['?'],
};

const opts = readOptions('model-runner.mjs', { models: { type: 'string' }, key: { type: 'string' }, 'latency-ms': { type: 'string' } });
const knobs = {
  notJson: false, slowMs: 0, down: false, endless: false, padBytes: 0, errorStatus: 0,
  latencyMs: Number(opts['latency-ms'] ?? 0),
  key: opts.key ?? null,
  models: (opts.models ?? 'talvo-tiny:1b,qwen2.5:0.5b').split(','),
};
const requests = []; // {method, path, authorization, body}: what the page sent

/** The deterministic "model": the prompt in, the answer text out. */
function think(prompt) {
  const closed = prompt.match(/^Task: .*\nInput: (.*)\nReply with exactly one of these labels and nothing else: (.*)\.$/s);
  if (!closed) return ` ${prompt.split('\n\n').pop().match(/^[^.!?]*[.!?]?/)[0].trim()}\n`;
  const input = closed[1].toLowerCase();
  const labels = closed[2].split(', ');
  const hinted = labels.find((label) => (HINTS[label.toLowerCase()] ?? []).some((word) => input.includes(word)));
  const label = hinted ?? labels.at(-1);
  return `${label[0].toUpperCase()}${label.slice(1)}.`;
}

const stamp = () => new Date().toISOString();

function route({ method, path, headers, body }) {
  requests.push({ method, path, authorization: headers.authorization ?? null, body });
  if (knobs.key && headers.authorization !== `Bearer ${knobs.key}`) return { status: 401, json: { error: 'unauthorized' } };
  if (knobs.errorStatus) return { status: knobs.errorStatus, json: { error: 'model failed to load' } };
  if (method === 'GET' && path === '/api/tags') {
    return { json: { models: knobs.models.map((name) => ({ name, model: name, modified_at: stamp(), size: 815319791, digest: 'a'.repeat(64), details: { format: 'gguf', family: 'llama', parameter_size: '1B', quantization_level: 'Q4_K_M' } })) } };
  }
  if (method === 'GET' && path === '/v1/models') {
    return { json: { object: 'list', data: knobs.models.map((id) => ({ id, object: 'model', created: 1700000000, owned_by: 'organization_owner' })) } };
  }
  if (method === 'POST' && (path === '/api/chat' || path === '/v1/chat/completions')) return chat(path, JSON.parse(body));
  return { status: 404, json: { error: `not found: ${path}` } };
}

async function chat(path, req) {
  if (knobs.latencyMs) await pause(knobs.latencyMs);
  const content = think(req.messages?.at(-1)?.content ?? '');
  const tokens = content.split(/\s+/).length;
  if (path === '/api/chat') {
    return { json: { model: req.model, created_at: stamp(), message: { role: 'assistant', content, images: null }, done_reason: 'stop', done: true, total_duration: 41230000, eval_count: tokens, eval_duration: 30000000 } };
  }
  return {
    json: {
      id: `chatcmpl-${requests.length}`, object: 'chat.completion', created: Math.floor(Date.now() / 1000), model: req.model,
      choices: [{ index: 0, message: { role: 'assistant', content, tool_calls: [] }, logprobs: null, finish_reason: 'stop' }],
      usage: { prompt_tokens: 40, completion_tokens: tokens, total_tokens: 40 + tokens }, system_fingerprint: 'devnet',
    },
  };
}

// Like a local runner's default: web pages from loopback origins only.
const cors = (origin) => (/^http:\/\/(127\.0\.0\.1|localhost)(:\d+)?$/.test(origin ?? '') ? origin : null);

const server = await serve({ port: Number(opts.port ?? 11434), knobs, route, cors, state: () => ({ requests }) });
console.log(`model runner stand-in on http://127.0.0.1:${server.address().port} (models ${knobs.models.join(', ')})`);
