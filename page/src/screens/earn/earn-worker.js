// The AI task worker: switching, registration with the coordinator, the task loop, earnings and health.
// Everything it touches (requests, timers, the open account, the model, the screen) comes in as a
// parameter, so it runs under node with a fake clock.
import { fmtEarned, short } from '../../lib/format.js';
import { readPayoutAddress } from '../../lib/payout-address.js';
import { fetchBounded } from '../../../wallet/wallet.js';

export const TICK_MS = 1500;
export const HEALTH_MS = 8000;
/** Time limit of one coordinator request, answer included: a tick waiting on a silent coordinator ends. */
export const COORD_TIMEOUT_MS = 10000;
export const ERROR_ANSWER = '__error__';
/** Runner failures in a row that pause the worker, and how often a paused worker tries the runner. */
export const RUNNER_FAILURES_TO_PAUSE = 3;
export const RUNNER_RETRY_MS = 30000;

export const TEXTS = {
  off: 'Off.',
  waitWallet: 'On at the last run: contributing starts again once your wallet is open.',
  noModel: 'No local model found. Start a model runner (Ollama, LM Studio, ...) and pick it above, then try again.',
  noCoordinator: 'Could not reach the Vantrel coordinator.',
  retrying: 'Coordinator unreachable, retrying…',
  waiting: 'Contributing. Waiting for tasks…',
  submitted: 'Answer submitted, verifying with the quorum…',
  contributing: (model) => `Contributing with ${model}.`,
  answering: (model) => `Answering a task with ${model}…`,
  runnerFailed: (reason) => `The model runner failed (${reason}); the task was handed back.`,
  paused: (reason) => `Paused: the model runner fails (${reason}). Trying it again every 30 s.`,
};

const reasonOf = (e) => (typeof e === 'string' ? e : e?.message ?? String(e));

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
 * requireWallet(), storeSwitch('0' | '1'), view {toggle(on), contributing(on), state(text), earned(text),
 * verified(text), health({coord, workers, addr, worker})}, timers {setInterval, clearInterval}, random(),
 * paused(reason) (told once when the worker pauses for its runner; optional).
 */
export function createEarnWorker(deps) {
  const { coord, getJson, postJson, view, timers = globalThis, random = Math.random } = deps;
  let on = false;
  let token = null;
  let tasks = 0;
  let tvo = 0;
  let loop = null;
  let healthTimer = null;
  let retryTimer = null;
  let busy = false; // a tick is fetching or answering a task
  let failures = 0; // runner failures in a row
  let paused = null; // the runner's failure while paused for it, else null
  let coordReached = false; // the coordinator answered the last request sent to it
  let switchSeq = 0; // a newer switch supersedes one still detecting or registering, and a tick in flight
  let earningsSeq = 0; // only the newest earnings reading is shown: an older reply must not undo it

  function setOn(value) {
    on = value;
    view.contributing(value);
  }

  function stopTimers() {
    timers.clearInterval(loop);
    timers.clearInterval(healthTimer);
    timers.clearInterval(retryTimer);
    loop = healthTimer = retryTimer = null;
    paused = null;
    failures = 0;
  }

  /** Takes no more tasks (the coordinator hears nothing more) and tries the runner every 30 s. */
  function pause(reason) {
    paused = reason;
    timers.clearInterval(loop);
    loop = null;
    view.state(TEXTS.paused(reason));
    deps.paused?.(reason);
    const seq = switchSeq;
    retryTimer = timers.setInterval(async () => {
      let model = null;
      try {
        model = await deps.detectModel();
      } catch {
        model = null;
      }
      if (seq !== switchSeq || paused === null || !model) return;
      timers.clearInterval(retryTimer);
      retryTimer = null;
      paused = null;
      failures = 0;
      view.state(TEXTS.contributing(model));
      loop = timers.setInterval(tick, TICK_MS);
    }, RUNNER_RETRY_MS);
    health();
  }

  function switchedOff(text) {
    view.toggle(false);
    setOn(false);
    deps.storeSwitch('0');
    if (text) view.state(text);
  }

  /** The open wallet's primary address, or the empty text. */
  const earnAddr = () => deps.account()?.primaryAddr ?? '';

  async function register() {
    const addr = earnAddr();
    const id = readPayoutAddress(addr).addr ?? `desktop-${Math.floor(random() * 1000000)}`;
    const reply = await postJson(`${coord}/v1/worker/register`, { id, miner: true, capabilities: ['text'] });
    token = typeof reply?.token === 'string' ? reply.token : null;
    coordReached = true;
  }

  async function setEarn(wanted) {
    const seq = ++switchSeq;
    view.toggle(wanted);
    stopTimers();
    if (!wanted) {
      setOn(false);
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
    setOn(true);
    deps.storeSwitch('1');
    view.state(TEXTS.contributing(model));
    loop = timers.setInterval(tick, TICK_MS);
    healthTimer = timers.setInterval(health, HEALTH_MS);
    await health();
  }

  async function tick() {
    // One task at a time: a tick that finds the last one still at work leaves it be.
    if (!on || busy || paused !== null) return;
    busy = true;
    const seq = switchSeq;
    // A tick overtaken by a switch (off, or off and on again) says and sends nothing more.
    const current = () => on && seq === switchSeq;
    try {
      await step(current);
    } catch {
      if (!current()) return;
      coordReached = false;
      view.state(TEXTS.retrying);
    } finally {
      busy = false;
    }
  }

  async function step(current) {
    if (!token) return register();
    const reply = await getJson(`${coord}/v1/worker/next?token=${token}`);
    if (!current()) return;
    coordReached = true;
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
    let failure = null;
    try {
      answer = await deps.runModel(reply);
    } catch (e) {
      answer = ERROR_ANSWER;
      failure = reasonOf(e);
    }
    if (!current()) return;
    // A failed answer hands the task back at once, so that another worker takes it.
    await postJson(`${coord}/v1/worker/result`, { token, taskId: reply.taskId, answer }).catch(() => {});
    if (!current()) return;
    if (failure !== null) {
      failures += 1;
      if (failures >= RUNNER_FAILURES_TO_PAUSE) pause(failure);
      else view.state(TEXTS.runnerFailed(failure));
      return;
    }
    failures = 0;
    view.state(TEXTS.submitted);
    await pollEarnings();
  }

  async function pollEarnings() {
    if (!token) return;
    const seq = ++earningsSeq;
    let reply;
    try {
      reply = await getJson(`${coord}/v1/worker/earnings?token=${token}`);
    } catch {
      return;
    }
    if (seq !== earningsSeq) return;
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
      coordReached = false; // shown as unreachable, and the worker as not connected
    }
    const addr = earnAddr();
    view.health({
      coord: coordText,
      workers,
      addr: addr.startsWith('talvo:') ? short(addr, 20) : 'No wallet',
      // Connected only while tasks are really answered: registered, the coordinator reached, not paused,
      // and not failing.
      worker: !token || !coordReached ? 'Not connected' : paused !== null ? 'Paused' : failures ? 'Not answering' : 'Connected',
    });
    await pollEarnings();
  }

  return {
    setEarn,
    tick,
    health,
    pollEarnings,
    register,
    state: () => ({ on, token, tasks, tvo, ticking: loop !== null, paused }),
  };
}
