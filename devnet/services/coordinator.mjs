// Stand-in for the Vantrel coordinator: registration, a queue of closed and open tasks, a small quorum
// that settles a task once enough workers agree, and per-worker earnings. Any origin may call it.
//   node devnet/services/coordinator.mjs [--port 18120] [--quorum 2] [--peers 1] [--reward 0.0125]
// --peers simulated workers vote the expected answer on every task, so one real worker can settle tasks.
// Knobs (POST /__control, JSON): forget (forget every worker once), notJson, slowMs, down, endless, padBytes, tasks (a fixed
// list of {ask, input, labels, expect} handed out once instead of the endless built-in round), peers, quorum.
import { randomBytes } from 'node:crypto';
import { readOptions, serve } from './service-kit.mjs';

const ROUND = [
  { ask: 'Classify the sentiment of this review.', input: 'I love this wallet, syncing was great.', labels: ['positive', 'negative', 'neutral'], expect: 'positive' },
  { ask: 'Summarise in one sentence.', input: 'Blocks arrive every second on the TALVO network. Miners race to find them.', expect: 'Blocks arrive every second on the TALVO network.' },
  { ask: 'Is this message spam?', input: 'WIN free TVO now, click here!', labels: ['not spam', 'spam'], expect: 'spam' },
  { ask: 'Classify the sentiment of this review.', input: 'The node is broken and terribly slow.', labels: ['positive', 'negative', 'neutral'], expect: 'negative' },
  { ask: 'Summarise in one sentence.', input: 'A wallet keeps keys on the device. Nobody else can spend the coins.', expect: 'A wallet keeps keys on the device.' },
  { ask: 'Does this text ask a question?', input: 'When does the next halving happen?', labels: ['question', 'statement'], expect: 'question' },
];
const ONLINE_MS = 30000;

const opts = readOptions('coordinator.mjs', { quorum: { type: 'string' }, peers: { type: 'string' }, reward: { type: 'string' } });
const knobs = {
  forget: false, notJson: false, slowMs: 0, down: false, endless: false, padBytes: 0, tasks: null,
  quorum: Number(opts.quorum ?? 2), peers: Number(opts.peers ?? 1), reward: Number(opts.reward ?? 0.0125),
};

const workers = new Map(); // token -> {id, miner, next, verified, earned, seen}
const tasks = new Map(); // taskId -> {task, votes: Map(answer -> Set of voters), settled}
const results = []; // every result received, for tests and the demo log
let issued = 0;
let fixed = null; // the control's task list, handed out once in order

const normal = (answer) => String(answer).trim().toLowerCase();

function control(k) {
  if (k.forget) {
    workers.clear();
    k.forget = false;
  }
  if (k.tasks) {
    fixed = k.tasks;
    k.tasks = null;
    for (const w of workers.values()) w.next = 0;
  }
}

/** The worker's next task, made on first issue; the simulated peers vote on it at once. */
function nextTask(worker) {
  const n = worker.next;
  if (fixed && n >= fixed.length) return null;
  worker.next += 1;
  const id = fixed ? `fixed-${n + 1}` : `t${n + 1}`;
  if (!tasks.has(id)) {
    const task = fixed ? fixed[n] : ROUND[n % ROUND.length];
    const entry = { task, votes: new Map(), settled: null };
    for (let p = 0; p < knobs.peers; p++) vote(entry, `peer-${p}`, task.expect);
    tasks.set(id, entry);
    issued += 1;
  }
  return { id, task: tasks.get(id).task };
}

function vote(entry, voter, answer) {
  const key = normal(answer);
  if (!entry.votes.has(key)) entry.votes.set(key, new Set());
  const group = entry.votes.get(key);
  group.add(voter);
  if (!entry.settled && group.size >= knobs.quorum && key !== normal('__error__')) {
    entry.settled = key;
    for (const member of group) credit(member);
  } else if (entry.settled === key) {
    credit(voter); // agreeing after settlement still earns
  }
}

function credit(voter) {
  const worker = workers.get(voter);
  if (!worker) return;
  worker.verified += 1;
  worker.earned = Math.round((worker.earned + knobs.reward * (worker.miner ? 1 : 0.6)) * 1e8) / 1e8;
}

const json = (value, status = 200) => ({ status, json: value });
const unknown = () => json({ error: 'unknown worker' }, 404);

function parse(body) {
  try {
    return JSON.parse(body);
  } catch {
    return null;
  }
}

function route({ method, path, query, body }) {
  const now = Date.now();
  if (method === 'GET' && path === '/v1/health') {
    const online = [...workers.values()].filter((w) => now - w.seen < ONLINE_MS).length;
    return json({ ok: true, workers: online + knobs.peers, tasksIssued: issued, quorum: knobs.quorum, version: 'devnet' });
  }
  if (method === 'POST' && path === '/v1/worker/register') {
    const req = parse(body);
    if (typeof req?.id !== 'string' || !req.id) return json({ error: 'id required' }, 400);
    const token = randomBytes(12).toString('hex');
    workers.set(token, { id: req.id, miner: req.miner === true, next: 0, verified: 0, earned: 0, seen: now });
    return json({ token, standing: 'new', stake: 0, assigned: { minerBonus: req.miner === true } });
  }
  const worker = workers.get(method === 'POST' ? parse(body)?.token : query.get('token'));
  if (worker) worker.seen = now;
  if (method === 'GET' && path === '/v1/worker/next') {
    if (!worker) return unknown();
    const next = nextTask(worker);
    if (!next) return json({ taskId: null, retryMs: 1500 });
    const { ask, input, labels } = next.task;
    return json({ taskId: next.id, kind: labels ? 'classify' : 'generate', ask, input, labels, fee: knobs.reward, deadlineMs: 60000 });
  }
  if (method === 'POST' && path === '/v1/worker/result') {
    const req = parse(body);
    results.push({ token: req?.token ?? null, taskId: req?.taskId ?? null, answer: req?.answer ?? null, worker: worker?.id ?? null });
    if (!worker) return unknown();
    const entry = tasks.get(req.taskId);
    if (!entry) return json({ error: 'unknown task' }, 404);
    vote(entry, req.token, req.answer);
    return json({ accepted: true, settled: entry.settled !== null });
  }
  if (method === 'GET' && path === '/v1/worker/earnings') {
    if (!worker) return unknown();
    return json({ earned: worker.earned, verified: worker.verified, currency: 'TVO', estimate: true });
  }
  return json({ error: 'not found' }, 404);
}

const state = () => ({
  workers: [...workers].map(([token, w]) => ({ token, id: w.id, miner: w.miner, verified: w.verified, earned: w.earned })),
  results,
});

const port = Number(opts.port ?? 18120);
const server = await serve({ port, knobs, route, control, state, cors: () => '*' });
console.log(`coordinator stand-in on http://127.0.0.1:${server.address().port} (quorum ${knobs.quorum}, peers ${knobs.peers})`);
