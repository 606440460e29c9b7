// The page in Debian's headless Chromium, once with "Play without sound" and once with "Play"
// (Chromium's fake sound output plays it): the show starts on the click, the canvas shows the
// title scene's pictures (each one a picture that the native runner shows in that scene; with
// sound, the syncs that change them come from the output's clock), the browser painted the
// precalculating picture before them, a key press ends the show
// with the end line and the break line in the text panel after the device's sound-card line,
// and nothing reaches the console as an error.
//   node page_test.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST
// Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { resolve } from 'node:path';
import {
  canvasPicture, launch, nativePictures, paintedPictures, precalculatingPicture, recordPaintedPictures,
  serve, titleFrames,
} from './page.mjs';

const [site, runner, assets, golden] = process.argv.slice(2).map((p) => resolve(p));
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} page-${name}${detail ? `: ${detail}` : ''}`);
}

async function play(browser, url, title, precalculating, button, device) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));

  await recordPaintedPictures(page);
  await page.goto(url);
  await page.waitForSelector(`#${button}:not([disabled])`, { timeout: 60000 });
  await page.click(`#${button}`);

  // The title scene: wait for its first picture, then read the canvas back every 100 ms for
  // four seconds by the clock (the scene lasts 7.6; a loaded machine reads back slowly).
  let seen = null;
  for (const deadline = Date.now() + 120000; Date.now() < deadline && seen === null;) {
    const picture = await canvasPicture(page);
    if (title.has(picture)) seen = picture;
    else await page.waitForTimeout(20);
  }
  // Before the title the browser painted the precalculating picture: the show prepares without
  // a wait, but gives the page back first, long enough for a paint.
  const painted = await paintedPictures(page);
  check(`${button}-precalculating-picture`, painted.includes(precalculating),
        `${painted.length} different pictures painted up to the title`);
  check(`${button}-title-starts`, seen !== null, seen === null ? 'no picture of the title' : '');
  const distinct = new Set(), strangers = new Set();
  for (const end = Date.now() + 4000; seen !== null && Date.now() < end;) {
    const picture = await canvasPicture(page);
    (title.has(picture) ? distinct : strangers).add(picture);
    await page.waitForTimeout(100);
  }
  check(`${button}-title-pictures`, seen !== null && strangers.size === 0 && distinct.size >= 3,
        `${distinct.size} different pictures of the title scene, ${strangers.size} others`);

  // A key ends the show at the next sync value, as on the desktop.
  await page.keyboard.press('x');
  const ended = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                           null, { timeout: 30000 }).then(() => true, () => false);
  const lines = (await page.textContent('#text')).split('\n');
  const status = await page.evaluate(() => document.body.dataset.status);
  check(`${button}-key-break`, ended && status === '255' && lines[0] === `Using ${device}` &&
        lines[2].startsWith('Zelko -- Grey Tide') && lines[3] === 'grey break deluxe',
        JSON.stringify(lines));
  check(`${button}-no-console-errors`, errors.length === 0, errors.join(' | '));
  await page.close();
}

const title = nativePictures(runner, assets, titleFrames(golden));
const precalculating = precalculatingPicture(assets);
const server = await serve(site);
const browser = await launch();
try {
  await play(browser, server.url, title, precalculating, 'play-silent', 'No Sound');
  await play(browser, server.url, title, precalculating, 'play', 'Web Audio');
} finally {
  await browser.close();
  server.stop();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
