// The page's figures for docs/figures.md, in Debian's headless Chromium:
//   - load size: the files a visit loads, as served plain and precompressed (their .gz copies);
//   - from the page's start to its buttons, and from the click on "Play" to the first picture
//     (the precalculating picture, as the browser paints it), on a cold cache (a fresh profile)
//     and on a warm one (the second visit, served by the service worker);
//   - the sound's output latency (what the worklet holds plus what the context reports);
//   - sound gaps while the page's thread is held busy for 150 ms once a second during SECONDS of
//     show: the quanta in which the worklet ran out of mixed sound, and those the audio thread
//     skipped;
//   - the CPU time of all of Chromium's processes while the show plays, over SECONDS.
//   node figures.mjs SITE ASSETS [SECONDS]
import { statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  childTreesCpuSeconds, launch, paintedPicturesAndTimes, precalculatingPicture, recordPaintedPictures, serve,
} from './page.mjs';

const args = process.argv.slice(2);
const [site, assets] = args.slice(0, 2).map((p) => resolve(p));
const seconds = Number(args[2] || 30);
const BUSY_MS = 150;
const VISIT_FILES = ['index.html', 'page.js', 'page.css', 'greytide.js', 'greytide.wasm',
                     'greytide.data', 'mixer-worklet.js', 'greytide-mixer.wasm', 'sw.js',
                     'manifest.webmanifest', 'greytide.png'];

const size = (name) => statSync(join(site, name)).size;
const plain = VISIT_FILES.reduce((sum, name) => sum + size(name), 0);
// What a server that sends the .gz copies sends (the icon has none: it is compressed already).
const sent = (name) => size(name.endsWith('.png') ? name : `${name}.gz`);
const packed = VISIT_FILES.reduce((sum, name) => sum + sent(name), 0);
const each = VISIT_FILES.map((name) => `${name} ${(sent(name) / 1e3).toFixed(0)} KB`);
console.log(`load size: ${(plain / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB ` +
            `precompressed (${each.join(', ')})`);

const precalculating = precalculatingPicture(assets);
const server = await serve(site);
const browser = await launch();

// One visit: page start to the buttons, click to the precalculating picture; the page stays
// open, playing.
async function visit(page, label) {
  await recordPaintedPictures(page);
  await page.goto(server.url);
  await page.waitForSelector('#play:not([disabled])', { timeout: 60000 });
  const ready = await page.evaluate(() => performance.now());
  const clicked = await page.evaluate(() => performance.now());
  await page.click('#play');
  await page.waitForFunction(() => document.body.dataset.state === 'playing');
  await page.waitForTimeout(3000);
  const { sums, times } = await paintedPicturesAndTimes(page);
  const at = sums.indexOf(precalculating);
  const first = at < 0 ? 'never' : `${(times[at] - clicked).toFixed(0)} ms`;
  console.log(`${label}: page start to the buttons ${ready.toFixed(0)} ms, click to the ` +
              `precalculating picture ${first}`);
}

try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
  const first = await context.newPage();
  await visit(first, 'cold (first visit)');
  await first.evaluate(async () => { await navigator.serviceWorker.ready; });
  await first.close();
  const page = await context.newPage();
  await visit(page, 'warm (second visit, service worker)');

  const sound = await page.evaluate(() => {
    const running = window.greytide.running;
    return { frames: running.webAudio.latencyFrames(), base: running.audioContext.baseLatency,
             output: running.audioContext.outputLatency };
  });
  console.log(`output latency: ${(sound.frames / 44.1).toFixed(1)} ms (worklet 128 frames, ` +
              `context baseLatency ${(sound.base * 1000).toFixed(1)} ms, outputLatency ` +
              `${(sound.output * 1000).toFixed(1)} ms)`);

  const gaps = () => page.evaluate(() => {
    const audio = window.greytide.running.webAudio;
    return { ...audio.gaps(), mixed: audio.mixedFrames() };
  });
  const before = await gaps();
  const cpuBefore = childTreesCpuSeconds((name) => name.startsWith('chrom')), wallBefore = Date.now();
  await page.evaluate((ms) => {
    window.busyTimer = setInterval(() => {
      for (const end = performance.now() + ms; performance.now() < end;);
    }, 1000);
  }, BUSY_MS);
  await page.waitForTimeout(seconds * 1000);
  await page.evaluate(() => clearInterval(window.busyTimer));
  const cpu = childTreesCpuSeconds((name) => name.startsWith('chrom')) - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
  const after = await gaps();
  console.log(`page thread busy ${BUSY_MS} ms once a second for ${wall.toFixed(1)} s: ` +
              `${after.short - before.short} quanta without mixed sound, ` +
              `${after.skips - before.skips} skipped by the audio thread, ` +
              `${((after.mixed - before.mixed) / 44100).toFixed(1)} s mixed`);
  console.log(`Chromium CPU while playing (busy page included): ${cpu.toFixed(1)} s in ` +
              `${wall.toFixed(1)} s (${(100 * cpu / wall).toFixed(0)} % of a core)`);
  const idleBefore = childTreesCpuSeconds((name) => name.startsWith('chrom')), idleWall = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const idleCpu = childTreesCpuSeconds((name) => name.startsWith('chrom')) - idleBefore, idleSeconds = (Date.now() - idleWall) / 1000;
  console.log(`Chromium CPU while playing: ${idleCpu.toFixed(1)} s in ` +
              `${idleSeconds.toFixed(1)} s ` +
              `(${(100 * idleCpu / idleSeconds).toFixed(0)} % of a core)`);
} finally {
  await browser.close();
  server.stop();
}
