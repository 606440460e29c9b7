// The page in Debian's headless Chromium:
//   - "Play without sound": the show starts on the click, the browser paints the precalculating
//     picture, the canvas shows the title scene's pictures (each one a picture that the native
//     runner shows in that scene), a key ends the show with the end line and the break line;
//     the start screen comes back with "Play again", which plays the title again, and a click
//     on the picture then ends the show as a key does;
//   - "Play" (Chromium's stand-in sound output, the song mixed in the audio worklet): the title's
//     pictures follow the worklet's events; with the page's thread held busy for 150 ms once a
//     second, the worklet never runs out of mixed sound; the output latency is at most 50 ms;
//   - at device pixel ratios of 1.25 (a laptop) and 3 (a 390x844 phone, touch): the canvas as
//     the browser shows it, read back in device pixels, holds every show pixel as a uniform
//     block and shows a picture of the title; on the phone the page fits its width with a
//     readable text screen, and a tap ends the show;
//   - a second visit with the server stopped and the browser offline plays the show from what
//     the service worker kept;
// and nothing reaches the console as an error.
//   node page_test.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST
// Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { createHash } from 'node:crypto';
import { resolve } from 'node:path';
import {
  canvasPicture, decodePng, decodePngSize, launch, nativePictures, paintedPictures,
  precalculatingPicture, recordPaintedPictures, serve, titleFrames,
} from './page.mjs';

const [site, runner, assets, golden] = process.argv.slice(2).map((p) => resolve(p));
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} page-${name}${detail ? `: ${detail}` : ''}`);
}

const title = nativePictures(runner, assets, titleFrames(golden));
const precalculating = precalculatingPicture(assets);
const BUSY_MS = 150;          // the page's thread held busy this long ...
const BUSY_SECONDS = 10;      // ... once a second for this long
const MAX_LATENCY_S = 0.05;

// A new page in its own browser context (its own cache and service worker), with its console
// errors collected.
async function openPage(browser, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1100 },
                                             ...contextOptions });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return { context, page, errors };
}

async function click(page, button) {
  await page.waitForSelector(`#${button}:not([disabled])`, { timeout: 60000 });
  await page.click(`#${button}`);
}

// The first picture of the title scene on the canvas that is not black, or null within two
// minutes. (The title's first frames are black, and so is the canvas before the program draws
// and in the text mode after a show: a black canvas is no sign that the title has begun, and
// the precalculating picture may still follow it.)
const BLACK = createHash('sha1').update(Buffer.alloc(320 * 200 * 3)).digest('hex');
async function titleStarts(page) {
  for (const deadline = Date.now() + 120000; Date.now() < deadline;) {
    const picture = await canvasPicture(page);
    if (picture !== BLACK && title.has(picture)) return picture;
    await page.waitForTimeout(20);
  }
  return null;
}

function titleDetail(seen) {
  return `${seen.distinct.size} different pictures of the title scene, ` +
         `${seen.strangers.size} others`;
}

// Reads the canvas back every 100 ms for four seconds by the clock (the scene lasts 7.6; a
// loaded machine reads back slowly): the title's pictures seen and the others.
async function titlePictures(page) {
  const distinct = new Set(), strangers = new Set();
  for (const end = Date.now() + 4000; Date.now() < end;) {
    const picture = await canvasPicture(page);
    (title.has(picture) ? distinct : strangers).add(picture);
    await page.waitForTimeout(100);
  }
  return { distinct, strangers, ok: strangers.size === 0 && distinct.size >= 3 };
}

// Ends the show with `act` (a key, a click, a tap) and checks the text screen: the sound-card
// line of `device`, the end line, the break line, exit status 255.
async function endsWithBreak(name, page, device, act) {
  await act();
  const ended = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                           null, { timeout: 30000 }).then(() => true, () => false);
  const lines = (await page.textContent('#text')).split('\n');
  const status = await page.evaluate(() => document.body.dataset.status);
  check(name, ended && status === '255' && lines[0] === `Using ${device}` &&
        lines[2].startsWith('Zelko -- Grey Tide') && lines[3] === 'grey break deluxe',
        JSON.stringify(lines));
}

// Without sound: the title, a key break, Play again, a click on the picture.
async function withoutSound(browser, url) {
  const { context, page, errors } = await openPage(browser);
  await recordPaintedPictures(page);
  await page.goto(url);
  await click(page, 'play-silent');
  const seen = await titleStarts(page);
  // Before the title the browser painted the precalculating picture: the show prepares without
  // a wait, but gives the page back first, long enough for a paint.
  const painted = await paintedPictures(page);
  check('play-silent-precalculating-picture', painted.includes(precalculating),
        `${painted.length} different pictures painted up to the title`);
  check('play-silent-title-starts', seen !== null, seen === null ? 'no picture of the title' : '');
  const first = seen === null ? { ok: false, distinct: [], strangers: [] } :
    await titlePictures(page);
  check('play-silent-title-pictures', first.ok, titleDetail(first));
  await endsWithBreak('play-silent-key-break', page, 'No Sound', () => page.keyboard.press('x'));

  // The start screen is back, and plays the show again from its start.
  await page.waitForSelector('#play-silent:not([disabled])', { timeout: 60000 });
  const label = await page.textContent('#play');
  await page.click('#play-silent');
  const again = (await titleStarts(page)) === null ? { ok: false, distinct: [], strangers: [] } :
    await titlePictures(page);
  check('play-again', label === 'Play again' && again.ok,
        `button "${label}", ${again.distinct.size} different pictures of the title scene, ` +
        `${again.strangers.size} others`);
  // A click on the picture is a key press; one on the page's own controls is not.
  await page.click('#fullscreen');
  await page.waitForTimeout(1000);
  const afterControl = await page.evaluate(() => document.body.dataset.state);
  check('page-controls-are-no-key', afterControl === 'playing', `state ${afterControl}`);
  await endsWithBreak('click-on-picture-breaks', page, 'No Sound', () => page.click('#screen'));
  check('play-silent-no-console-errors', errors.length === 0, errors.join(' | '));
  await context.close();
}

// With sound: the worklet's events drive the title; a busy page thread leaves no gap.
async function withSound(browser, url) {
  const { context, page, errors } = await openPage(browser);
  await page.goto(url);
  await click(page, 'play');
  const seen = await titleStarts(page);
  check('play-title-starts', seen !== null, seen === null ? 'no picture of the title' : '');
  const first = seen === null ? { ok: false, distinct: [], strangers: [] } :
    await titlePictures(page);
  check('play-title-pictures', first.ok, titleDetail(first));

  const sound = () => page.evaluate(() => {
    const audio = window.greytide.running.webAudio;
    return { ...audio.gaps(), mixed: audio.mixedFrames(), latency: audio.latencyFrames() / 44100 };
  });
  const before = await sound();
  await page.evaluate((ms) => {
    window.busyTimer = setInterval(() => {
      for (const end = performance.now() + ms; performance.now() < end;);
    }, 1000);
  }, BUSY_MS);
  await page.waitForTimeout(BUSY_SECONDS * 1000);
  await page.evaluate(() => clearInterval(window.busyTimer));
  const after = await sound();
  const seconds = (after.mixed - before.mixed) / 44100;
  check('sound-no-gaps-under-busy-thread',
        after.short === 0 && seconds > BUSY_SECONDS * 0.8,
        `${after.short} quanta without mixed sound, ${after.skips - before.skips} skipped by ` +
        `the audio thread, ${seconds.toFixed(1)} s mixed in ${BUSY_SECONDS} s`);
  check('sound-latency', after.latency <= MAX_LATENCY_S, `${(after.latency * 1000).toFixed(1)} ms`);
  await endsWithBreak('play-key-break', page, 'Web Audio', () => page.keyboard.press('x'));
  check('play-no-console-errors', errors.length === 0, errors.join(' | '));
  await context.close();
}

// The canvas as the browser shows it, in device pixels (a screenshot of the page at the device
// scale, cut to the canvas): whether it sits on whole device pixels at the size of its backing
// store, how many show pixels are not one uniform block, and the picture it shows.
async function screenAsShown(page) {
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio;
    return { store: [canvas.width, canvas.height],
             device: [rect.x * ratio, rect.y * ratio, rect.width * ratio, rect.height * ratio] };
  });
  const png = await page.screenshot({ scale: 'device' });
  const { width, channels } = decodePngSize(png);
  const pixels = decodePng(png);
  const [left, top, w, h] = layout.device.map((v) => Math.round(v));
  const aligned = layout.device.every((v) => Math.abs(v - Math.round(v)) < 0.05) &&
    w === layout.store[0] && h === layout.store[1];
  const sx = w / 320, sy = h / 200;
  if (!aligned || !Number.isInteger(sx) || !Number.isInteger(sy)) {
    return { layout, mixedBlocks: -1, picture: null };
  }
  let mixedBlocks = 0;
  const rgb = Buffer.alloc(320 * 200 * 3);
  const at = (x, y) => channels * ((top + y) * width + left + x);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const corner = at(x * sx, y * sy);
      rgb.set(pixels.subarray(corner, corner + 3), 3 * (y * 320 + x));
      let uniform = true;
      for (let dy = 0; dy < sy && uniform; ++dy) {
        for (let dx = 0; dx < sx && uniform; ++dx) {
          const p = at(x * sx + dx, y * sy + dy);
          for (let c = 0; c < 3; ++c) uniform = uniform && pixels[p + c] === pixels[corner + c];
        }
      }
      if (!uniform) ++mixedBlocks;
    }
  }
  return { layout, mixedBlocks, picture: createHash('sha1').update(rgb).digest('hex') };
}

// Sharp at a device pixel ratio: every show pixel a uniform block of what the browser shows,
// the picture one of the title's. The phone also taps the show to its end.
async function sharp(browser, url, name, contextOptions, phone) {
  const { context, page, errors } = await openPage(browser, contextOptions);
  await page.goto(url);
  await click(page, 'play-silent');
  let shown = null;
  if ((await titleStarts(page)) !== null) {
    // The screenshot is taken a moment after the read-back: try until it catches a picture
    // of the title (a flash or a scene change between the two is no picture of it).
    for (let tries = 0; tries < 10; ++tries) {
      shown = await screenAsShown(page);
      if (title.has(shown.picture)) break;
    }
  }
  check(`sharp-${name}`, shown !== null && shown.mixedBlocks === 0 && title.has(shown.picture),
        shown === null ? 'no picture of the title' :
          `backing store ${shown.layout.store.join('x')}, shown at ` +
          `${shown.layout.device.map((v) => v.toFixed(2)).join(', ')} (device pixels), ` +
          `${shown.mixedBlocks} show pixels not a uniform block, ` +
          `${title.has(shown.picture) ? 'a' : 'no'} picture of the title`);
  if (phone) {
    const layout = await page.evaluate(() => ({
      overflow: document.documentElement.scrollWidth - window.innerWidth,
      font: parseFloat(getComputedStyle(document.getElementById('text')).fontSize),
    }));
    check('phone-layout', layout.overflow <= 0 && layout.font >= 12,
          `${layout.overflow} px wider than the screen, text screen at ${layout.font} px`);
    await endsWithBreak('tap-breaks', page, 'No Sound', () => page.tap('#screen'));
  }
  check(`sharp-${name}-no-console-errors`, errors.length === 0, errors.join(' | '));
  await context.close();
}

// A first visit leaves the service worker its files; the second plays with the server stopped
// and the browser offline.
async function offline(browser) {
  const server = await serve(site);
  const { context, page, errors } = await openPage(browser);
  await page.goto(server.url);
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('greytide-')));
    return (await cache.keys()).length;
  });
  await page.close();
  server.stop();
  await context.setOffline(true);
  const second = await context.newPage();
  second.on('pageerror', (error) => errors.push(String(error)));
  const loaded = await second.goto(server.url).then(() => true, (error) => String(error));
  let seen = null;
  if (loaded === true) {
    await click(second, 'play-silent');
    seen = await titleStarts(second);
  }
  check('offline-second-visit', seen !== null,
        `${kept} files kept; second visit: ${loaded === true ? 'loaded' : loaded}, ` +
        `${seen === null ? 'no picture of the title' : 'the title plays'}`);
  check('offline-no-page-errors', errors.length === 0, errors.join(' | '));
  await context.close();
}

const server = await serve(site);
const browser = await launch();
try {
  await withoutSound(browser, server.url);
  await withSound(browser, server.url);
  await sharp(browser, server.url, '1.25', { viewport: { width: 1000, height: 900 },
                                              deviceScaleFactor: 1.25 }, false);
  await sharp(browser, server.url, '3-phone', { viewport: { width: 390, height: 844 },
                                                 deviceScaleFactor: 3, isMobile: true,
                                                 hasTouch: true }, true);
  await offline(browser);
} finally {
  await browser.close();
  server.stop();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
