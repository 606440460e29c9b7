// The page in Debian's headless Chromium: "Play without sound" starts the show, the canvas shows
// the title scene's pictures (each one a picture that the native runner shows in that scene),
// a key press ends the show with the end line and the break line in the text panel, and nothing
// reaches the console as an error.
//   node page_test.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST
// Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { resolve } from 'node:path';
import { canvasPicture, launch, nativePictures, serve, titleFrames } from './page.mjs';

const [site, runner, assets, golden] = process.argv.slice(2).map((p) => resolve(p));
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} page-${name}${detail ? `: ${detail}` : ''}`);
}

const title = nativePictures(runner, assets, titleFrames(golden));
const server = await serve(site);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));

  await page.goto(server.url);
  await page.waitForSelector('#play-silent:not([disabled])', { timeout: 60000 });
  await page.click('#play-silent');

  // The title scene: wait for its first picture, then read the canvas back every 100 ms for
  // four seconds (the scene lasts 7.6).
  let seen = null;
  for (const deadline = Date.now() + 120000; Date.now() < deadline && seen === null;) {
    const picture = await canvasPicture(page);
    if (title.has(picture)) seen = picture;
    else await page.waitForTimeout(20);
  }
  check('title-starts', seen !== null, seen === null ? 'no picture of the title scene' : '');
  const distinct = new Set(), strangers = new Set();
  for (let i = 0; seen !== null && i < 40; ++i) {
    const picture = await canvasPicture(page);
    (title.has(picture) ? distinct : strangers).add(picture);
    await page.waitForTimeout(100);
  }
  check('title-pictures', seen !== null && strangers.size === 0 && distinct.size >= 3,
        `${distinct.size} different pictures of the title scene, ${strangers.size} others`);

  // A key ends the show at the next sync value, as on the desktop.
  await page.keyboard.press('x');
  const ended = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                           null, { timeout: 30000 }).then(() => true, () => false);
  const text = await page.textContent('#text');
  const lines = text.split('\n');
  const endLine = lines.findIndex((l) => l.startsWith('Zelko -- Grey Tide'));
  check('key-break', ended && endLine > 0 && lines[endLine + 1] === 'grey break deluxe' &&
        (await page.evaluate(() => document.body.dataset.status)) === '255',
        JSON.stringify(text));
  check('no-console-errors', errors.length === 0, errors.join(' | '));
} finally {
  await browser.close();
  server.stop();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
