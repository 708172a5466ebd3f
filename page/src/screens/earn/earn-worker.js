// The AI task worker: switching, registration with the coordinator, the task loop, earnings and health.
// Everything it touches (requests, timers, the open account, the model, the screen) comes in as a
// parameter, so it runs under node with a fake clock.
import { fmtEarned, short } from '../../lib/format.js';
import { fetchBounded } from '../../../wallet/wallet.js';

export const TICK_MS = 1500;
export const HEALTH_MS = 8000;
/** Time limit of one coordinator request, answer included: a tick waiting on a silent coordinator ends. */
export const COORD_TIMEOUT_MS = 10000;
export const ERROR_ANSWER = '__error__';

export const TEXTS = {
  off: 'Off.',
  noModel: 'No local model found. Start a model runner (Ollama, LM Studio, ...) and pick it above, then try again.',
  noCoordinator: 'Could not reach the Vantrel coordinator.',
  retrying: 'Coordinator unreachable, retrying…',
  waiting: 'Contributing. Waiting for tasks…',
  submitted: 'Answer submitted, verifying with the quorum…',
  contributing: (model) => `Contributing with ${model}.`,
  answering: (model) => `Answering a task with ${model}…`,
};

/** One coordinator request, its body parsed as JSON whatever the status: fails on a network failure,
 *  a time-out, an oversized answer or a body that is not JSON. */
async function coordJson(url, init) {
  const res = await fetchBounded(url, init, COORD_TIMEOUT_MS, {
    timedOut: 'coordinator timed out',
    tooLarge: 'coordinator answer too large',
  });
  return JSON.parse(res.text);
}

export const coordGet = (url) => coordJson(url, {});
export const coordPost = (url, obj) =>
  coordJson(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(obj) });

/**
 * deps: coord (base URL), getJson(url), postJson(url, obj) (parsed replies; fail on a network failure or
 * non-JSON), detectModel(), model() (the model in use), runModel(task), account() (open account or null),
 * requireWallet(), storeSwitch('0' | '1'), view {toggle(on), state(text), earned(text),
 * verified(text), health({coord, workers, addr, worker})}, timers {setInterval, clearInterval}, random().
 */
export function createEarnWorker(deps) {
  const { coord, getJson, postJson, view, timers = globalThis, random = Math.random } = deps;
  let on = false;
  let token = null;
  let tasks = 0;
  let tvo = 0;
  let loop = null;
  let healthTimer = null;
  let busy = false; // a tick is fetching or answering a task
  let switchSeq = 0; // a newer switch supersedes one still detecting or registering

  function stopTimers() {
    timers.clearInterval(loop);
    timers.clearInterval(healthTimer);
    loop = healthTimer = null;
  }

  function switchedOff(text) {
    view.toggle(false);
    on = false;
    deps.storeSwitch('0');
    if (text) view.state(text);
  }

  /** The open wallet's primary address, or the empty text. */
  const earnAddr = () => deps.account()?.primaryAddr ?? '';

  async function register() {
    const addr = earnAddr();
    const id = addr.startsWith('talvo:') ? addr : `desktop-${Math.floor(random() * 1000000)}`;
    const reply = await postJson(`${coord}/v1/worker/register`, { id, miner: true, capabilities: ['text'] });
    token = typeof reply?.token === 'string' ? reply.token : null;
  }

  async function setEarn(wanted) {
    const seq = ++switchSeq;
    view.toggle(wanted);
    stopTimers();
    if (!wanted) {
      on = false;
      token = null;
      deps.storeSwitch('0');
      view.state(TEXTS.off);
      await health();
      return;
    }
    if (!deps.requireWallet()) return switchedOff();
    const model = await deps.detectModel();
    if (seq !== switchSeq) return;
    if (!model) return switchedOff(TEXTS.noModel);
    try {
      await register();
    } catch {
      if (seq === switchSeq) switchedOff(TEXTS.noCoordinator);
      return;
    }
    if (seq !== switchSeq) return;
    on = true;
    deps.storeSwitch('1');
    view.state(TEXTS.contributing(model));
    loop = timers.setInterval(tick, TICK_MS);
    healthTimer = timers.setInterval(health, HEALTH_MS);
    await health();
  }

  async function tick() {
    // One task at a time: a tick that finds the last one still at work leaves it be.
    if (!on || busy) return;
    busy = true;
    try {
      await step();
    } catch {
      view.state(TEXTS.retrying);
    } finally {
      busy = false;
    }
  }

  async function step() {
    if (!token) return register();
    const reply = await getJson(`${coord}/v1/worker/next?token=${token}`);
    if (reply?.error === 'unknown worker') {
      token = null;
      return register();
    }
    if (!reply?.taskId) {
      view.state(TEXTS.waiting);
      return;
    }
    view.state(TEXTS.answering(deps.model()));
    let answer;
    try {
      answer = await deps.runModel(reply);
    } catch {
      answer = ERROR_ANSWER;
    }
    // The token of the moment of sending: null once the worker was switched off meanwhile.
    await postJson(`${coord}/v1/worker/result`, { token, taskId: reply.taskId, answer }).catch(() => {});
    view.state(TEXTS.submitted);
    await pollEarnings();
  }

  async function pollEarnings() {
    if (!token) return;
    let reply;
    try {
      reply = await getJson(`${coord}/v1/worker/earnings?token=${token}`);
    } catch {
      return;
    }
    if (typeof reply?.earned === 'number') {
      const shown = fmtEarned(reply.earned);
      tvo = Number(shown);
      view.earned(shown);
    }
    if (typeof reply?.verified === 'number') {
      tasks = reply.verified;
      view.verified(String(tasks));
    }
  }

  async function health() {
    let coordText = 'unreachable';
    let workers = '-';
    try {
      const reply = await getJson(`${coord}/v1/health`);
      coordText = 'online';
      const count = reply?.workers;
      if (typeof count === 'number' || typeof count === 'string') workers = String(count);
    } catch {
      // shown as unreachable
    }
    const addr = earnAddr();
    view.health({
      coord: coordText,
      workers,
      addr: addr.startsWith('talvo:') ? short(addr, 20) : 'No wallet',
      worker: token ? 'Connected' : 'Not connected',
    });
    await pollEarnings();
  }

  return {
    setEarn,
    tick,
    health,
    pollEarnings,
    register,
    state: () => ({ on, token, tasks, tvo, ticking: loop !== null }),
  };
}
