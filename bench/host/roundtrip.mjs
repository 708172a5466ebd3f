// Page-to-host round trip of node_status, and how the page and the window fare while a local_http call
// waits on a silent server. Run under a display: xvfb-run -a node bench/host/roundtrip.mjs [calls]
import { missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { PAINTING_ENV, SAMPLE_LOOP, summary } from '../lib/page-timing.mjs';
import { silentServer } from '../lib/silent-server.mjs';

const CALLS = Number(process.argv[2] ?? 500);
const HANG_MS = 3000;

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

const home = tempHome();
const driver = await startDriver({ ...home.env, ...PAINTING_ENV });
const silent = await silentServer(HANG_MS);
let session;
try {
  session = await newSession(driver);
  await session.setScriptTimeout(120000);

  const roundTrips = await session.executeAsync(
    `const [calls, done] = arguments;
     (async () => {
       const { invoke } = window.__HOST__.core;
       await invoke('node_status', {});  // warm-up
       const times = [];
       const first = performance.now();
       for (let i = 0; i < calls; i++) {
         const start = performance.now();
         await invoke('node_status', {});
         times.push(performance.now() - start);
       }
       return { times, totalMs: performance.now() - first };
     })().then(done, (e) => done(String(e)));`,
    [CALLS],
  );

  const idle = await session.executeAsync(
    `const done = arguments[0]; ${SAMPLE_LOOP}
     sample(new Promise((ok) => setTimeout(ok, ${HANG_MS}))).then(done);`,
  );

  // The waiting call is started in the page and sampled there; meanwhile WebDriver commands, which pass
  // through the window's main thread (the one that starts the call included), measure whether the window
  // still answers. The page's own timers run in WebKit's web process and barely notice a busy window.
  const windowAnswers = [];
  const timed = async (command) => {
    const start = performance.now();
    await command();
    windowAnswers.push(performance.now() - start);
  };
  const hangEnds = Date.now() + HANG_MS - 500;
  await timed(() => session.execute(
    `${SAMPLE_LOOP}
     const waiting = window.__HOST__.core.invoke('local_http', { method: 'GET', url: arguments[0], body: '' });
     window.__hang = { started: performance.now() };
     window.__hang.result = sample(waiting).then((s) => ({ ...s, waitedMs: performance.now() - window.__hang.started }));
     return 1`,
    [silent.url],
  ));
  while (Date.now() < hangEnds) {
    await timed(() => session.execute('return 1'));
    await new Promise((ok) => setTimeout(ok, 50));
  }
  const hang = await session.executeAsync('const done = arguments[0]; window.__hang.result.then(done);');

  const report = {
    calls: CALLS,
    nodeStatusRoundTripMs: { ...summary(roundTrips.times), mean: Math.round((roundTrips.totalMs / CALLS) * 1000) / 1000 },
    idle: { setTimeout0DelayMs: summary(idle.timeouts), frameGapMs: summary(idle.frames) },
    whileLocalHttpWaits: {
      waitedMs: Math.round(hang.waitedMs),
      setTimeout0DelayMs: summary(hang.timeouts),
      frameGapMs: summary(hang.frames),
      webDriverCommandMs: summary(windowAnswers),
    },
  };
  console.log(JSON.stringify(report, null, 2));
} finally {
  silent.close();
  await session?.end();
  await driver.stop();
  home.remove();
}
