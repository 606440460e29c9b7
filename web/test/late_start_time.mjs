// How long the page takes to start the show late, for docs/figures.md's start figures: from the
// click on "Play" to the first picture at the start point painted (after running ahead), and to
// the first sound heard there (the output's first frame of the song), in Debian's headless
// Chromium, RUNS fresh visits (the median is printed last). Meant for an idle machine: on a
// loaded one the figures measure the load.
//   node late_start_time.mjs SITE [FRAGMENT [RUNS]]     (default #t=3:00, 3 runs)
import { resolve } from 'node:path';
import { launch, paintedPicturesAndTimes, recordPaintedPictures, serve } from './page.mjs';

const args = process.argv.slice(2);
const site = resolve(args[0]);
const fragment = args[1] || '#t=3:00';
const runs = Number(args[2] || 3);

const server = await serve(site);
const browser = await launch();
const pictures = [], sounds = [];
try {
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
    const page = await context.newPage();
    await recordPaintedPictures(page);
    await page.goto(server.url + fragment);
    await page.waitForSelector('#play:not([disabled])', { timeout: 60000 });
    // The pictures painted before the click are the start screen's; running ahead leaves the
    // canvas as it is (black): the first new picture painted after the click is the start
    // point's.
    const before = await page.evaluate(() => window.paintedPictures.length);
    const clicked = await page.evaluate(() => performance.now());
    await page.click('#play');
    await page.waitForFunction(
      () => document.body.dataset.state === 'playing' && document.getElementById('note').hidden,
      null, { timeout: 600000, polling: 10 });
    const heard = await page.waitForFunction(() => {
      const running = window.greytide.running;
      return running.webAudio.heardFrame() >= 0 && performance.now();
    }, null, { timeout: 60000, polling: 5 }).then((handle) => handle.jsonValue());
    await page.waitForTimeout(500);
    const { times } = await paintedPicturesAndTimes(page);
    pictures.push(times.length > before ? times[before] - clicked : NaN);
    sounds.push(heard - clicked);
    console.log(`run ${run + 1}: ${fragment} click to its first picture ` +
                `${(pictures[run] / 1000).toFixed(2)} s, to its first sound ` +
                `${(sounds[run] / 1000).toFixed(2)} s`);
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}
const median = (values) => values.slice().sort((a, b) => a - b)[(values.length - 1) >> 1];
console.log(`median of ${runs}: click to the first picture ${(median(pictures) / 1000).toFixed(2)} s,` +
            ` to the first sound ${(median(sounds) / 1000).toFixed(2)} s`);
