// Local model runners: the two API dialects, the prompts and how a reply becomes an answer.
// Pure functions over a transport, so they run under node as well.

const LONG_ANSWER = 700;

/** A list member: absent (undefined or null) gives no list; any other kind is a broken reply. */
function listOf(reply, member) {
  const value = reply?.[member];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw new TypeError(`runner reply: ${member} is not a list`);
  return value;
}

/** An answer content: absent gives the empty text; any other kind than text is a broken reply. */
function contentText(value) {
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw new TypeError('runner reply: content is not text');
  return value;
}

const namesOf = (list, member) => list.map((m) => m?.[member]).filter((name) => typeof name === 'string');
const userMessages = (prompt) => [{ role: 'user', content: prompt }];

/** One entry per dialect, keyed by the runner selector's value. URLs by plain concatenation. */
export const RUNNERS = {
  ollama: {
    base: 'http://localhost:11434',
    tags: (base) => `${base}/api/tags`,
    chat: (base) => `${base}/api/chat`,
    body: (model, prompt, long) => ({
      model,
      stream: false,
      options: { temperature: 0, num_predict: long ? LONG_ANSWER : 30 },
      messages: userMessages(prompt),
    }),
    models: (reply) => namesOf(listOf(reply, 'models'), 'name'),
    reply: (reply) => contentText(reply?.message?.content),
  },
  openai: {
    base: 'http://localhost:1234',
    tags: (base) => `${base}/v1/models`,
    chat: (base) => `${base}/v1/chat/completions`,
    body: (model, prompt, long) => ({
      model,
      temperature: 0,
      max_tokens: long ? LONG_ANSWER : 24,
      messages: userMessages(prompt),
    }),
    models: (reply) => namesOf(listOf(reply, 'data'), 'id'),
    reply: (reply) => {
      const choices = reply?.choices;
      return contentText(Array.isArray(choices) ? choices[0]?.message?.content : undefined);
    },
  },
};

/** The entry for a selector value; anything unknown is the Ollama dialect. */
export const runnerEntry = (key) => (Object.hasOwn(RUNNERS, key) ? RUNNERS[key] : RUNNERS.ollama);

const text = (value) => (typeof value === 'string' ? value : '');

export const isClosedTask = (task) => Array.isArray(task?.labels) && task.labels.length > 0;

export function closedPrompt(task) {
  return [
    `Task: ${text(task.ask)}`,
    `Input: ${text(task.input)}`,
    `Reply with exactly one of these labels and nothing else: ${task.labels.join(', ')}.`,
  ].join('\n');
}

export const openPrompt = (task) => `${text(task.ask)}\n\n${text(task.input)}`.trim();

/** The first label, in the task's order, found anywhere in the answer; else the first label, else "?". */
export function pickLabel(labels, answer) {
  const said = answer.toLowerCase();
  const picked = labels.map(String).find((label) => said.includes(label.toLowerCase()));
  return picked || String(labels[0] ?? '') || '?';
}

/**
 * Model detection: the typed name when the runner answers its model list, else the first listed name,
 * else null; null too when the list cannot be fetched or read.
 */
export async function detectModel({ entry, base, key, typedName }, hget) {
  try {
    const names = entry.models(await hget(entry.tags(base), key));
    return typedName || names[0] || null;
  } catch {
    return null;
  }
}

/** The answer text for one task; fails when the runner cannot be reached or its reply is broken. */
export async function answerTask(task, { entry, base, key, model }, hpost) {
  const closed = isClosedTask(task);
  const prompt = closed ? closedPrompt(task) : openPrompt(task);
  const answer = entry.reply(await hpost(entry.chat(base), entry.body(model, prompt, !closed), key));
  return closed ? pickLabel(task.labels, answer) : answer.trim();
}
