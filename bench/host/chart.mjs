// Drawing a full 30-minute chart (450 samples, one per 4 s poll) in the window: the time of one draw,
// and the frame gaps while the chart is redrawn on every animation frame (far more often than the
// polls redraw it), beside the same seconds with no drawing.
// Run under a display: xvfb-run -a node bench/host/chart.mjs [seconds]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { missingPrerequisite, newSession, startDriver, tempHome } from '../../tests/lib/webdriver.mjs';
import { PAINTING_ENV, SAMPLE_LOOP, summary } from '../lib/page-timing.mjs';

const SECONDS = Number(process.argv[2] ?? 10);
const SAMPLES = 450;
const POLL_MS = 4000;

const reason = missingPrerequisite();
if (reason) {
  console.error(`cannot run: ${reason}`);
  process.exit(1);
}

// The page's own chart module, made a plain script: it imports nothing.
const chartSource = readFileSync(new URL('../../page/src/lib/chart.js', import.meta.url), 'utf8').replace(/^export /gm, '');

mkdirSync(new URL('../../tests/out/', import.meta.url), { recursive: true });
const home = tempHome();
const driver = await startDriver({ ...home.env, ...PAINTING_ENV });
let session;
try {
  session = await newSession(driver);
  await session.setScriptTimeout((SECONDS * 2 + 30) * 1000);
  await session.click('#nav-mining');
  // A canvas beside the Mining screen's own chart, at its size, filled with half an hour of samples.
  await session.execute(`${chartSource}
    const canvas = document.createElement('canvas');
    canvas.className = 'chart';
    document.getElementById('m-chart').after(canvas);
    const start = Date.now() - ${SAMPLES * POLL_MS};
    const hashes = (i) => 1.2e9 + 0.3e9 * Math.sin(i / 17) + 0.1e9 * Math.sin(i * 1.3);
    const units = ['H/s', 'KH/s', 'MH/s', 'GH/s'];
    const format = (v) => { let u = 0; while (v >= 1000 && u < 3) { v /= 1000; u++; } return v.toFixed(2) + ' ' + units[u]; };
    window.__chart = timeChart(canvas, { spanMs: 30 * 60 * 1000, format, label: 'Hashrate' });
    for (let i = 0; i < ${SAMPLES}; i++) window.__chart.add(hashes(i), start + i * ${POLL_MS});
    return 1`);
  const draws = await session.execute(`const times = [];
    for (let i = 0; i < 200; i++) { const t0 = performance.now(); window.__chart.draw(); times.push(performance.now() - t0); }
    return times`);
  const measure = (redraw) => session.executeAsync(
    `const done = arguments[0]; ${SAMPLE_LOOP}
     const until = new Promise((ok) => setTimeout(ok, ${SECONDS * 1000}));
     let drawing = ${redraw};
     until.then(() => (drawing = false));
     const again = () => { if (!drawing) return; window.__chart.draw(); requestAnimationFrame(again); };
     requestAnimationFrame(again);
     sample(until).then(done);`,
  );
  const idle = await measure(false);
  const redrawing = await measure(true);
  await session.execute("document.querySelector('#m-chart + canvas').scrollIntoView({ block: 'center' })");
  writeFileSync(new URL('../../tests/out/chart-30-minutes.png', import.meta.url), await session.screenshot());
  const label = await session.execute('return window.__chart.stats() && document.querySelector("#m-chart + canvas").getAttribute("aria-label")');
  console.log(JSON.stringify({
    samples: SAMPLES,
    drawMs: summary(draws),
    secondsEach: SECONDS,
    frameGapMsIdle: summary(idle.frames),
    frameGapMsRedrawEveryFrame: summary(redrawing.frames),
    chart: label,
  }, null, 2));
} finally {
  await session?.end();
  await driver.stop();
  home.remove();
}
