// The page's figures for the README, in Debian's headless Chromium:
//   - the time from the click on "Play without sound" to the first picture on the canvas, and to
//     the first picture of the title scene (each picture the native runner shows there);
//   - the CPU time of all of Chromium's processes while the show plays, over SECONDS.
//   node figures.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST [SECONDS]
import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { canvasPicture, launch, nativePictures, serve, titleFrames } from './page.mjs';

const args = process.argv.slice(2);
const [site, runner, assets, golden] = args.slice(0, 4).map((p) => resolve(p));
const seconds = Number(args[4] || 30);
const CLOCK_TICKS = 100;  // USER_HZ: /proc's unit of CPU time

// CPU seconds (user + system) of `root` and every process below it.
function treeCpuSeconds(root) {
  const parents = new Map(), cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(name), Number(fields[1]));
    cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
  }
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
  const black = await canvasPicture(page);
  const clicked = Date.now();
  await page.click('#play-silent');
  let firstPicture = null, firstTitle = null;
  while (firstTitle === null && Date.now() - clicked < 120000) {
    const picture = await canvasPicture(page);
    if (firstPicture === null && picture !== black) firstPicture = Date.now() - clicked;
    if (title.has(picture)) firstTitle = Date.now() - clicked;
  }
  console.log(`click to first picture: ${firstPicture} ms; to the title scene: ${firstTitle} ms`);

  const pid = browser.process().pid;
  const cpuBefore = treeCpuSeconds(pid), wallBefore = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const cpu = treeCpuSeconds(pid) - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
  console.log(`Chromium CPU while playing: ${cpu.toFixed(1)} s in ${wall.toFixed(1)} s ` +
              `(${(100 * cpu / wall).toFixed(0)} % of a core)`);
} finally {
  await browser.close();
  server.stop();
}
