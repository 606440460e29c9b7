// The page's figures for the README, in Debian's headless Chromium:
//   - the time from the click on "Play without sound" to the first frame of the title scene on
//     the canvas (a picture that the native runner shows there): the show's first frame, since
//     the preparation before it gives the page no time to draw;
//   - the CPU time of all of Chromium's processes while the show plays, over SECONDS;
//   - the time from the click on "Play without sound" on the link #t=3:00 to the show's frame at
//     3:00 (a picture that the native runner shows in the second from there) on the canvas.
//   node figures.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST [SECONDS]
import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import {
  RETRACES_PER_SECOND, canvasPicture, launch, nativePictures, serve, titleFrames,
} from './page.mjs';

const args = process.argv.slice(2);
const [site, runner, assets, golden] = args.slice(0, 4).map((p) => resolve(p));
const seconds = Number(args[4] || 30);
const CLOCK_TICKS = 100;  // USER_HZ: /proc's unit of CPU time

// CPU seconds (user + system) of Chromium's processes: the one this program started, and every
// process below it.
function chromiumCpuSeconds() {
  const parents = new Map(), cpu = new Map(), names = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(name), Number(fields[1]));
    names.set(Number(name), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
    cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
  }
  const root = [...parents].find(([pid, parent]) => parent === process.pid &&
                                                    names.get(pid).startsWith('chrom'))[0];
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) { total += seconds; break; }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

const title = nativePictures(runner, assets, titleFrames(golden));
const server = await serve(site);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
  await page.goto(server.url);
  await page.waitForSelector('#play-silent:not([disabled])', { timeout: 60000 });
  const clicked = Date.now();
  await page.click('#play-silent');
  let firstTitle = null;
  while (firstTitle === null && Date.now() - clicked < 120000) {
    if (title.has(await canvasPicture(page))) firstTitle = Date.now() - clicked;
  }
  console.log(`click to the first frame of the title scene: ${firstTitle} ms`);

  const cpuBefore = chromiumCpuSeconds(), wallBefore = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const cpu = chromiumCpuSeconds() - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
  console.log(`Chromium CPU while playing: ${cpu.toFixed(1)} s in ${wall.toFixed(1)} s ` +
              `(${(100 * cpu / wall).toFixed(0)} % of a core)`);
  await page.close();

  const at = Math.floor(180 * RETRACES_PER_SECOND);
  const late = nativePictures(runner, assets, { first: at, count: Math.ceil(RETRACES_PER_SECOND) });
  const ahead = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
  await ahead.goto(`${server.url}#t=3:00`);
  await ahead.waitForSelector('#play-silent:not([disabled])', { timeout: 60000 });
  const started = Date.now();
  await ahead.click('#play-silent');
  let shown = null;
  while (shown === null && Date.now() - started < 120000) {
    if (late.has(await canvasPicture(ahead))) shown = Date.now() - started;
  }
  console.log(`click on #t=3:00 to the show's frame at 3:00: ${shown} ms`);
} finally {
  await browser.close();
  server.stop();
}
