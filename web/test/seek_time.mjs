// How long a seek takes in the page, for docs/figures.md's transport figures: the show plays
// with sound, and every WAIT_MS the seek bar is moved to TIME (as a drag ends: its change
// event); from that change to the first picture of the show at TIME painted, and to its first
// sound heard, in Debian's headless Chromium, RUNS seeks in one visit (the median is printed
// last). The bar seeks a quarter of a second after its change: the figures include that.
// Meant for an idle machine: on a loaded one the figures measure the load.
//   node seek_time.mjs SITE [TIME [RUNS]]     (default 180 s, 3 seeks)
import { resolve } from 'node:path';
import { launch, paintedPicturesAndTimes, recordPaintedAgain, serve } from './page.mjs';

const args = process.argv.slice(2);
const site = resolve(args[0]);
const time = Number(args[1] || 180);
const runs = Number(args[2] || 3);
// Long enough for the next instance of the program to have loaded (three seconds after a show
// starts, docs/web.md) and the show to play on.
const WAIT_MS = 8000;

const server = await serve(site);
const browser = await launch();
const pictures = [], sounds = [];
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#play:not([disabled])', { timeout: 60000 });
  await page.click('#play');
  for (let run = 0; run < runs; ++run) {
    await page.waitForTimeout(WAIT_MS);
    await recordPaintedAgain(page);
    const changed = await page.evaluate((seconds) => {
      window.showBefore = window.greytide.running;
      const bar = document.getElementById('seek');
      bar.value = String(seconds);
      bar.dispatchEvent(new Event('input'));
      bar.dispatchEvent(new Event('change'));
      return performance.now();
    }, time);
    // The seek stops the show before a quarter of a second after the change: the first picture
    // painted after the new show stands on the page's machine is its start's.
    const onPage = await page.waitForFunction(() => {
      const running = window.greytide.running;
      return running && running !== window.showBefore &&
        running.webMachine.songSeconds() >= 0 && performance.now();
    }, null, { timeout: 600000, polling: 5 }).then((handle) => handle.jsonValue());
    const heard = await page.waitForFunction(
      () => window.greytide.running.webAudio.heardFrame() >= 0 && performance.now(),
      null, { timeout: 60000, polling: 5 }).then((handle) => handle.jsonValue());
    await page.waitForTimeout(300);
    const { times } = await paintedPicturesAndTimes(page);
    const painted = times.find((t) => t >= onPage - 20);
    pictures.push(painted === undefined ? NaN : painted - changed);
    sounds.push(heard - changed);
    console.log(`seek ${run + 1} to ${time} s: the change to its first picture ` +
                `${(pictures[run] / 1000).toFixed(2)} s, to its first sound ` +
                `${(sounds[run] / 1000).toFixed(2)} s`);
  }
  await context.close();
} finally {
  await browser.close();
  server.stop();
}
const median = (values) => values.slice().sort((a, b) => a - b)[(values.length - 1) >> 1];
console.log(`median of ${runs}: the change to the first picture ${(median(pictures) / 1000).toFixed(2)} s,` +
            ` to the first sound ${(median(sounds) / 1000).toFixed(2)} s`);
