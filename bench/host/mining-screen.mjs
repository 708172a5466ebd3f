// How the page fares while the Mining screen runs its polls and redraws its hash rate chart (solo
// miner, stratum bridge and node stand-ins running), beside the same page idle on the dashboard.
// Run under a display: xvfb-run -a node bench/host/mining-screen.mjs [seconds]
import { missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { startMining } from '../lib/mining-running.mjs';
import { PAINTING_ENV, SAMPLE_LOOP, summary } from '../lib/page-timing.mjs';

const SECONDS = Number(process.argv[2] ?? 20);

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

const home = tempHome();
const driver = await startDriver({
  ...home.env, ...PAINTING_ENV,
  TALVOD_STEP_MS: '40', TALVOMINER_STEP_MS: '500', TALVO_STRATUM_STEP_MS: '500', TALVO_STRATUM_FAKE_RIGS: '4',
});
let session;
try {
  session = await newSession(driver);
  await session.setScriptTimeout((SECONDS + 30) * 1000);
  const measure = (ms) => session.executeAsync(
    `const done = arguments[0]; ${SAMPLE_LOOP}
     sample(new Promise((ok) => setTimeout(ok, ${ms}))).then(done);`,
  );

  const idle = await measure(SECONDS * 1000);

  await startMining(session, 4, 20000);
  const mining = await measure(SECONDS * 1000);
  const chart = await session.execute(`return document.getElementById('m-chart').getAttribute('aria-label')`);

  const figures = (s) => ({ setTimeout0DelayMs: summary(s.timeouts), frameGapMs: summary(s.frames) });
  console.log(JSON.stringify({
    secondsEach: SECONDS,
    idleOnDashboard: figures(idle),
    miningScreenWithPollsAndChart: figures(mining),
    chartAtEnd: chart,
  }, null, 2));
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
}
