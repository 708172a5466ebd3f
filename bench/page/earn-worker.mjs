// Worker overhead: tasks answered per minute against the model runner stand-in answering in 0 ms,
// 200 ms and 2 s, beside the ideal (one task per tick period or per answer time, whichever is longer),
// and the event-loop delay of the process that runs the worker meanwhile. The worker module runs with
// real timers, the real runner dialect and the browser-mode transport against both stand-ins over HTTP.
// Each case runs BENCH_EARN_SECONDS (default 30) and is scaled to a minute. Loop delays include the
// 1 ms sampling period.
//   node bench/page/earn-worker.mjs
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { TICK_MS, createEarnWorker } from '../../page/src/screens/earn/earn-worker.js';
import { hget, hpost } from '../../page/src/host/local-http.js';
import { answerTask, detectModel, RUNNERS } from '../../page/src/screens/earn/runners.js';
import { startService } from '../../tests/lib/services.mjs';

const SECONDS = Number(process.env.BENCH_EARN_SECONDS ?? 30);
const LATENCIES = [0, 200, 2000];

const json = async (url, init) => JSON.parse(await (await fetch(url, init)).text());
const [coordinator, runner] = await Promise.all([startService('coordinator'), startService('model-runner')]);
const settings = { entry: RUNNERS.ollama, base: runner.origin, key: '' };
const model = await detectModel({ ...settings, typedName: '' }, hget);
const rows = [];
try {
  for (const latencyMs of LATENCIES) {
    await runner.control({ latencyMs });
    let answered = 0;
    const worker = createEarnWorker({
      coord: coordinator.origin,
      getJson: (url) => json(url),
      postJson: (url, obj) => json(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(obj) }),
      detectModel: async () => model,
      model: () => model,
      runModel: async (task) => {
        const answer = await answerTask(task, { ...settings, model }, hpost);
        answered += 1;
        return answer;
      },
      account: () => null,
      requireWallet: () => true,
      storeSwitch: () => {},
      view: { toggle() {}, state() {}, earned() {}, verified() {}, health() {} },
    });
    const delay = monitorEventLoopDelay({ resolution: 1 });
    delay.enable();
    await worker.setEarn(true);
    await new Promise((ok) => setTimeout(ok, SECONDS * 1000));
    await worker.setEarn(false);
    delay.disable();
    const ideal = 60000 / Math.max(TICK_MS, latencyMs);
    const perMinute = (answered * 60) / SECONDS;
    rows.push({
      'runner answer': `${latencyMs} ms`,
      'tasks/min': perMinute.toFixed(1),
      'ideal/min': ideal.toFixed(1),
      'of ideal': `${((100 * perMinute) / ideal).toFixed(0)} %`,
      'loop delay p50 ms': (delay.percentile(50) / 1e6).toFixed(1),
      'loop delay p99 ms': (delay.percentile(99) / 1e6).toFixed(1),
      'loop delay max ms': (delay.max / 1e6).toFixed(1),
    });
  }
} finally {
  await Promise.all([coordinator.stop(), runner.stop()]);
}
console.log(`Earn worker, ${SECONDS} s per case scaled to one minute, tick every ${TICK_MS} ms, one task in flight:`);
console.table(rows);
