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
//   - the worklet failing mid-show (its processor throws, or it stops sending): the page says so
//     and the show goes on without sound, a key still ending it;
//   - a link to a moment (#t=0:40.5, #scene=4) starts there with sound: the first picture is the
//     native runner's at that moment, and the sync values heard are a whole run's from there; a fragment that names no moment plays the whole show;
//   - the transport (below): pause, play, a seek while paused to the native runner's frame,
//     steps to its next frames, a scene's mark, the keys of the transport's controls;
//   - the Pacing choice: blend shows blends of the native runner's frames (each one the mix of
//     the frames a refresh covers), nearest chosen in mid-show only the native runner's
//     pictures, auto measures the screen's rate, and the choice is remembered;
//   - a second visit with the server stopped and the browser offline plays the show from what
//     the service worker kept;
// and nothing reaches the console as an error.
//   node page_test.mjs SITE NATIVE_RUNNER ASSETS GOLDEN_LIST [GROUP...]
// (the groups of checks below, by name; all of them by default). Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { dirname, join, resolve } from 'node:path';
import { listedCues } from './cues.mjs';
import {
  RETRACES_PER_SECOND, canvasDrawn, canvasPicture, decodePng, decodePngSize, launch,
  nativePictures,
  nativePictureList, paintedPictures, paintedPicturesAndTimes, precalculatingPicture,
  recordPaintedAgain, recordPaintedPictures, sceneFrames, serve, titleFrames,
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
// errors collected, and with the pacing `pacing` chosen as a viewer's earlier visit leaves it
// (null: none, the page's own default). The checks that hold the canvas against the native
// runner's pictures pace by exact or nearest, which show the show's own pictures.
async function openPage(browser, contextOptions = {}, pacing = 'exact') {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1100 },
                                             ...contextOptions });
  if (pacing !== null) {
    await context.addInitScript(`try {
      if (!localStorage.getItem('greytide-pacing')) localStorage.setItem('greytide-pacing', '${pacing}');
    } catch (error) {}`);
  }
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
// line of `device`, the end line, the break line, exit status 255 (and, with `said`, one line
// starting so, anywhere among them).
async function endsWithBreak(name, page, device, act, said = null) {
  await act();
  const ended = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                           null, { timeout: 30000 }).then(() => true, () => false);
  let lines = (await page.textContent('#text')).split('\n');
  if (said !== null) {
    const others = lines.filter((line) => !line.startsWith(said));
    if (others.length !== lines.length - 1) lines = [`no single line "${said}..."`, ...lines];
    else lines = others;
  }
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
  const { context, page, errors } = await openPage(browser, {}, 'nearest');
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

// The worklet fails mid-show, on purpose (`how`: its processor throws, or stops without a
// word): the page says so in one line, and the show goes on without sound on the page's own
// clock (pictures of the native runner's title and first sphere scene keep coming), and a key
// still ends it with the end line and the break line.
async function soundFails(browser, url, how, opening) {
  const { context, page, errors } = await openPage(browser);
  await page.goto(url);
  await click(page, 'play');
  const started = (await titleStarts(page)) !== null;
  await page.evaluate((test) => window.greytide.running.audioNode.port.postMessage({ test }), how);
  const said = await page.waitForFunction(
    () => document.getElementById('text').textContent.includes('Sound stopped'), null,
    { timeout: 10000 }).then(() => true, () => false);
  const distinct = new Set(), strangers = new Set();
  for (const end = Date.now() + 4000; Date.now() < end;) {
    const picture = await canvasPicture(page);
    (opening.has(picture) ? distinct : strangers).add(picture);
    await page.waitForTimeout(100);
  }
  check(`sound-${how}-show-goes-on`,
        started && said && distinct.size >= 3 && strangers.size === 0,
        `${started ? '' : 'the title never started; '}${said ? 'said so' : 'nothing said'}, then ` +
        `${distinct.size} different pictures of the native runner's, ${strangers.size} others`);
  await endsWithBreak(`sound-${how}-key-break`, page, 'Web Audio',
                      () => page.keyboard.press('x'), 'Sound stopped (');
  check(`sound-${how}-no-console-errors`, errors.length === 0, errors.join(' | '));
  await context.close();
}

// A link to a moment (`fragment`, whose start is the show's frame `first`) with sound: after
// running ahead the show goes on there with the worklet playing, and
//   - the first picture painted that is not black is the native runner's at `first`, or at one
//     of the two frames after it (the browser paints a moment after the machine takes over);
//     (the pictures after it are the native runner's only on a machine fast enough for every
//     frame: a scene that turns its object once a drawn frame falls behind the rows otherwise);
//   - the worklet mixes without running short, and the sync values it sends are the module's
//     cues of a whole run from the start on, in order, each at its time (to the millisecond).
const FIRST_SHOWN_FRAMES = 3;
const LATE_SECONDS = 6;  // watched after running ahead
async function lateStart(browser, url, name, fragment, first) {
  // `exact` shows the frame under a refresh's start: the first refresh after the take-over began
  // before it and so shows the take-over's own picture, however late the busy page paints it
  // (`nearest` showed a later frame when the first paint came more than two frames late).
  const { context, page, errors } = await openPage(browser, {}, 'exact');
  await recordPaintedPictures(page);
  await page.goto(url + fragment);
  await click(page, 'play');
  // The worklet's events, from the moment its node exists: its song starts only when the show
  // reaches the start point.
  await page.waitForFunction(() => window.greytide.running && window.greytide.running.audioNode,
                             null, { timeout: 60000, polling: 50 });
  await page.evaluate(() => {
    window.heardSyncs = [];
    window.greytide.running.audioNode.port.addEventListener('message', (event) => {
      const events = event.data.events || [];
      for (let i = 0; i < events.length; i += 6) {
        if (events[i + 1] === 1) {
          window.heardSyncs.push({ ms: events[i] * 1000 / 44100, value: events[i + 2],
                                   position: events[i + 3], row: events[i + 5] });
        }
      }
    });
  });
  const ranAhead = await page.waitForFunction(
    () => document.body.dataset.state === 'playing' && document.getElementById('note').hidden,
    null, { timeout: 180000, polling: 50 }).then(() => true, () => false);
  await page.waitForTimeout(LATE_SECONDS * 1000);
  const painted = (await paintedPictures(page)).filter((p) => p !== BLACK);
  const state = await page.evaluate(() => {
    const audio = window.greytide.running.webAudio;
    return { ...audio.gaps(), mixed: audio.mixedFrames(), heard: window.heardSyncs,
             text: document.getElementById('text').textContent };
  });

  const firstShown = nativePictures(runner, assets, { first, count: FIRST_SHOWN_FRAMES });
  check(`late-start-${name}-first-picture`, ranAhead && firstShown.has(painted[0]),
        ranAhead ? `${painted.length} pictures painted; the first ${firstShown.has(painted[0]) ?
          'is' : 'is not'} the native runner's at frame ${first} to ${first + FIRST_SHOWN_FRAMES - 1}`
          : 'still running ahead');
  const cues = wholeRunCues(state.heard, first, LATE_SECONDS);
  check(`late-start-${name}-sound`,
        state.text.startsWith('Using Web Audio\n') && state.short === 0 &&
        state.mixed > (LATE_SECONDS - 2) * 44100 && cues.ok,
        `${(state.mixed / 44100).toFixed(1)} s mixed, ${state.short} quanta short; ${cues.detail}`);
  check(`late-start-${name}-no-console-errors`, errors.length === 0, errors.join(' | '));
  await context.close();
}

// Whether the sync values `heard` ({ ms, value, position, row }, as the worklet sent them, the
// song's time) are the module's cues of a whole run from frame `first` on, in order, each at its
// time (to the millisecond), at least five of them in the `seconds` watched. The song goes on
// from the sample at which the page's machine took over, within the start frame: cues inside
// that frame may or may not be heard, every later one must be.
function wholeRunCues(heard, first, seconds) {
  const startMs = first * 1000 / RETRACES_PER_SECOND;
  const sureMs = (first + 1) * 1000 / RETRACES_PER_SECOND + 1;
  const list = spawnSync(join(dirname(runner), 'greytide-syncs'),
                         ['list', join(assets, 'vyssa.xm'), '--seconds',
                          String(Math.ceil(startMs / 1000 + seconds + 10))],
                         { encoding: 'utf8' });
  const cues = listedCues(list.stdout).filter((c) => c.ms >= startMs - 1)
    .sort((a, b) => a.ms - b.ms);
  const same = (cue, sync) => cue && sync && cue.position === sync.position &&
    cue.row === sync.row && cue.value === sync.value && Math.abs(cue.ms - sync.ms) <= 1;
  const skipped = heard.length > 0 ? cues.findIndex((c) => same(c, heard[0])) : -1;
  const inOrder = skipped >= 0 && cues.slice(0, skipped).every((c) => c.ms < sureMs) &&
    heard.every((sync, i) => same(cues[skipped + i], sync));
  return {
    ok: heard.length >= 5 && inOrder,
    detail: `${heard.length} sync values heard from ` +
      `${heard.length ? heard[0].ms.toFixed(1) : '-'} ms (start ${startMs.toFixed(1)} ms), ` +
      `${inOrder ? 'the cues of a whole run' : 'not the cues of a whole run ' +
        `(first cues ${JSON.stringify(cues.slice(0, 3))}, heard ${JSON.stringify(heard.slice(0, 3))})`}`,
  };
}

// The Pacing choice beside Fullscreen, on the first sphere scene (a turning object: a new
// picture every frame): with `blend` the canvas shows mixes, each exactly the blend of the
// frames that one refresh covers; with `nearest`, chosen in mid-show, only the native
// runner's pictures; `auto` has measured the animation frames' rate; and the choice is
// remembered for the next visit.
async function pacingChoice(browser, url) {
  const scene = sceneFrames(golden, 'sphere_scene_1');
  const native = nativePictures(runner, assets, scene);
  const { context, page, errors } = await openPage(browser, {}, null);
  await page.goto(`${url}#scene=2`);
  await page.waitForSelector('#play-silent:not([disabled])', { timeout: 60000 });
  await page.selectOption('#pacing', 'blend');
  await page.click('#play-silent');
  await page.waitForFunction(
    () => document.body.dataset.state === 'playing' && document.getElementById('note').hidden,
    null, { timeout: 120000, polling: 50 });
  await page.waitForTimeout(500);
  const blended = [];
  for (const end = Date.now() + 3000; Date.now() < end;) {
    blended.push(await canvasDrawn(page));
    await page.waitForTimeout(40);
  }
  await page.selectOption('#pacing', 'nearest');
  await page.waitForTimeout(200);
  const nearest = new Set(), strangers = new Set();
  for (const end = Date.now() + 2000; Date.now() < end;) {
    const picture = await canvasPicture(page);
    (native.has(picture) ? nearest : strangers).add(picture);
    await page.waitForTimeout(50);
  }
  const auto = await page.$eval('#pacing option[value="auto"]', (option) => option.textContent);

  // Each picture read back must be the mix, by the pacing rule's fixed-point sum, of the
  // pictures the machine says it covers; a blend of two or more, each a frame of the native
  // runner's, must be among them. (A page too slow for every frame may itself draw pictures
  // that no frame of the show holds: a turning object that moves once a drawn frame.)
  const sha1 = (bytes) => createHash('sha1').update(bytes).digest('hex');
  let own = 0, blends = 0, nativeBlends = 0, wrong = 0, example = '';
  for (const { rgb, parts, refresh } of blended) {
    const mixed = Buffer.alloc(rgb.length);
    for (let i = 0; i < rgb.length; ++i) {
      mixed[i] = parts.reduce((sum, p) => sum + p.share * p.rgb[i], 0x8000) >>> 16;
    }
    const shares = parts.reduce((sum, p) => sum + p.share, 0);
    if (shares !== 0x10000 || !mixed.equals(rgb)) {
      ++wrong;
    } else if (parts.length === 1) {
      ++own;
    } else {
      ++blends;
      if (parts.every((p) => native.has(sha1(p.rgb)))) {
        ++nativeBlends;
        example = example || `${parts.length} frames by ` +
          parts.map((p) => (p.share / 0x10000).toFixed(3)).join(', ') +
          ` over ${(refresh.end - refresh.start).toFixed(1)} ms`;
      }
    }
  }
  check('pacing-blend-mixes', blends >= 1 && nativeBlends >= 1 && wrong === 0,
        `${blended.length} read back: ${own} single pictures, ${blends} blends ` +
        `(${nativeBlends} of the show's own frames, e.g. ${example || 'none'}), ` +
        `${wrong} not the mix of what they cover`);
  check('pacing-nearest-chosen-in-mid-show', nearest.size >= 3 && strangers.size === 0,
        `${nearest.size} different pictures of the native runner's, ${strangers.size} others`);
  const measured = /^auto \((blend|exact), (\d+) Hz\)$/.exec(auto);
  check('pacing-auto-measured', measured !== null &&
        (measured[1] === 'exact') === (Math.abs(Number(measured[2]) - 70) <= 0.5),
        `the auto choice reads "${auto}"`);
  await page.keyboard.press('x');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 30000 });
  await page.reload();
  const kept = await page.$eval('#pacing', (select) => select.value);
  check('pacing-remembered', kept === 'nearest', `after a reload the choice is ${kept}`);
  check('pacing-no-console-errors', errors.length === 0, errors.join(' | '));
  await context.close();
}

// The transport, with sound, from a link to 0:20 (the page's clock then is the virtual one: the
// retrace period it is in is the show's frame number):
//   - pause holds the picture, the clock and the frame heard, and the worklet mixes nothing (the
//     picture is not held against the native runner's here: a page too busy for every frame
//     draws pictures of its own in a turning scene); play goes on with the sound as far behind
//     the show's clock as before the pause (within 50 ms: the worklet takes the pause and the
//     play between the audio thread's bursts of quanta), and the sync values heard through it
//     all are a whole run's, each at its time;
//   - a seek while paused (the bar moved to 1:50) stands at the start point: its picture is
//     exactly the native runner's at that frame; each step moves the clock one frame on, to the
//     native runner's next picture, and the song by the step's samples; play goes on from there
//     with a whole run's sync values;
//   - a scene's mark on the bar starts that scene: its first picture is the native runner's;
//   - keys that work the transport (Space on Pause, Tab, an arrow on the bar) do not end the
//     show; any other key does, paused or not.
// The seconds from each seek to the picture at its start point are printed (docs/figures.md).
const SEEK_TO_S = 110;
const STEPS = 3;
async function transport(browser, url) {
  const { context, page, errors } = await openPage(browser, {}, 'exact');
  // Every sync value any worklet node of the page sends, from the moment the node exists.
  const listen = () => page.waitForFunction(() => {
    const node = window.greytide.running && window.greytide.running.audioNode;
    if (!node || node.listened) return !!node;
    node.listened = true;
    window.heardSyncs = [];
    node.port.addEventListener('message', (event) => {
      const events = event.data.events || [];
      for (let i = 0; i < events.length; i += 6) {
        if (events[i + 1] === 1) {
          window.heardSyncs.push({ ms: events[i] * 1000 / 44100, value: events[i + 2],
                                   position: events[i + 3], row: events[i + 5] });
        }
      }
    });
    return true;
  }, null, { timeout: 60000, polling: 20 });
  // The page's clock now; the show running now is marked as the one before (onPage waits for
  // another).
  const now = () => page.evaluate(() => {
    window.showBefore = window.greytide.running;
    return performance.now();
  });
  // Seconds from `from` to when a show other than the one marked stands on the page's machine.
  const onPage = async (from) => {
    const at = await page.waitForFunction(() => {
      const running = window.greytide.running;
      return running && running !== window.showBefore &&
        running.webMachine.songSeconds() >= 0 && document.getElementById('note').hidden &&
        performance.now();
    }, null, { timeout: 180000, polling: 10 }).then((h) => h.jsonValue(), () => null);
    return at === null ? null : (at - from) / 1000;
  };
  const state = () => page.evaluate(() => {
    const running = window.greytide.running;
    if (!running) return { state: document.body.dataset.state, time: '' };
    const audio = running.webAudio;
    return { retrace: running.webMachine.retrace(), seconds: running.webMachine.songSeconds(),
             heard: audio.heardFrame(), songHeard: audio.songFrameHeard(),
             mixed: audio.mixedFrames(), short: audio.gaps().short,
             time: document.getElementById('time').value, state: document.body.dataset.state };
  });
  // How far the sound heard is behind the show's clock, in ms: the median of five readings.
  const lag = async () => {
    const lags = [];
    for (let i = 0; i < 5; ++i) {
      const now = await state();
      lags.push(now.seconds * 1000 - now.songHeard * 1000 / 44100);
      await page.waitForTimeout(50);
    }
    return lags.sort((a, b) => a - b)[2];
  };
  const press = (id) => page.click(`#${id}`);

  await page.goto(`${url}#t=0:20`);
  const playMs = await now();
  await click(page, 'play');
  await listen();
  const zeroTwenty = Math.floor(20 * RETRACES_PER_SECOND);
  await onPage(playMs);
  await page.waitForTimeout(2000);
  const lagBefore = await lag();
  await press('pause');
  await page.waitForTimeout(300);
  const held = await state();
  const heldPicture = await canvasPicture(page);
  await page.waitForTimeout(1500);
  const later = await state();
  const laterPicture = await canvasPicture(page);
  check('transport-pause-holds',
        heldPicture === laterPicture && held.retrace === later.retrace &&
        held.seconds === later.seconds && held.heard === later.heard &&
        held.mixed === later.mixed && / \(paused\)$/.test(later.time),
        `frame ${held.retrace} to ${later.retrace}, ${held.seconds} s to ${later.seconds} s, ` +
        `heard ${held.heard} to ${later.heard}, mixed ${held.mixed} to ${later.mixed}; ` +
        `the picture ${heldPicture === laterPicture ? 'held' : 'changed'}; the time reads ` +
        `"${later.time}"`);
  await press('pause');
  await page.waitForTimeout(1500);
  const lagAfter = await lag();
  const played = await state();
  const firstSyncs = await page.evaluate(() => window.heardSyncs);
  const firstCues = wholeRunCues(firstSyncs, zeroTwenty, 3);
  check('transport-play-goes-on-in-step',
        played.retrace > later.retrace + 70 && played.short === 0 &&
        Math.abs(lagAfter - lagBefore) <= 50 && firstCues.ok,
        `frame ${later.retrace} to ${played.retrace} in 1.5 s; the sound ` +
        `${lagBefore.toFixed(1)} ms behind the clock before the pause, ${lagAfter.toFixed(1)} ms ` +
        `after; ${played.short} quanta short; ${firstCues.detail}`);

  // A seek while paused: the bar moved to 1:50, as a drag ends.
  await press('pause');
  const seekFrame = Math.floor(SEEK_TO_S * RETRACES_PER_SECOND);
  const seekMs = await now();
  await page.evaluate((seconds) => {
    const bar = document.getElementById('seek');
    bar.value = String(seconds);
    bar.dispatchEvent(new Event('input'));
    bar.dispatchEvent(new Event('change'));
  }, SEEK_TO_S);
  const seekSeconds = await onPage(seekMs);
  await listen();
  await page.waitForTimeout(300);
  const atSeek = await state();
  const seekPicture = await canvasPicture(page);
  const expected = nativePictureList(runner, assets, { first: seekFrame, count: STEPS + 1 });
  check('transport-seek-while-paused',
        atSeek.retrace === seekFrame && seekPicture === expected[0] &&
        / \(paused\)$/.test(atSeek.time),
        `${seekSeconds === null ? 'never on the page\'s machine' :
          `${seekSeconds.toFixed(2)} s to the start point`}; frame ${atSeek.retrace} ` +
        `(${seekFrame} asked for), the picture ${seekPicture === expected[0] ? 'is' : 'is not'} ` +
        `the native runner's there; the time reads "${atSeek.time}"`);
  // Each step: the picture once the program has drawn the step's frame (within five seconds
  // on a loaded machine: until then the canvas may still show the frame before).
  const steps = [];
  for (let i = 0; i < STEPS; ++i) {
    await press('step');
    let picture = null;
    for (const end = Date.now() + 5000; Date.now() < end && picture !== expected[i + 1];) {
      await page.waitForTimeout(50);
      picture = await canvasPicture(page);
    }
    steps.push({ ...(await state()), picture });
  }
  const stepsOk = steps.every((step, i) => step.retrace === seekFrame + i + 1 &&
    step.picture === expected[i + 1] &&
    Math.abs(step.heard - (i === 0 ? atSeek.heard : steps[i - 1].heard) - 629.2) <= 1);
  check('transport-steps', stepsOk,
        steps.map((step, i) => `frame ${step.retrace}, ` +
          `${step.picture === expected[i + 1] ? '' : 'not '}the native runner's, heard ` +
          `${step.heard}`).join('; '));
  await press('pause');
  await page.waitForTimeout(3000);
  const afterSeek = await state();
  const seekSyncs = await page.evaluate(() => window.heardSyncs);
  const seekCues = wholeRunCues(seekSyncs, seekFrame, 3);
  check('transport-seek-plays-on',
        afterSeek.retrace > seekFrame + 150 && afterSeek.short === 0 && seekCues.ok,
        `frame ${afterSeek.retrace} 3 s after play, ${afterSeek.short} quanta short; ` +
        `${seekCues.detail}`);

  // A scene's mark while playing: the first picture painted after the click (the show before
  // it stops drawing there) is the scene's first.
  const scene = sceneFrames(golden, 'asteroid_scene');
  await recordPaintedAgain(page);
  const markMs = await now();
  await page.click('#marks button:nth-child(8)');
  const clickedMs = await page.evaluate(() => performance.now());
  const markSeconds = await onPage(markMs);
  await page.waitForTimeout(1000);
  const painted = await paintedPicturesAndTimes(page);
  const shown = painted.sums.find((p, i) => p !== BLACK && painted.times[i] > clickedMs);
  const sceneFirst = nativePictures(runner, assets,
                                    { first: scene.first, count: FIRST_SHOWN_FRAMES });
  check('transport-scene-mark', sceneFirst.has(shown),
        `${markSeconds === null ? 'never on the page\'s machine' :
          `${markSeconds.toFixed(2)} s to the scene's start`}; its first picture ` +
        `${sceneFirst.has(shown) ? 'is' : 'is not'} the native runner's at frame ${scene.first} ` +
        `to ${scene.first + FIRST_SHOWN_FRAMES - 1}`);
  console.log(`FIGURES transport: seek to ${SEEK_TO_S} s while paused ` +
              `${seekSeconds === null ? 'never' : `${seekSeconds.toFixed(2)} s`}, the asteroid ` +
              `scene's mark while playing ${markSeconds === null ? 'never' : `${markSeconds.toFixed(2)} s`}` +
              ` (from the change to the start point on the page's machine)`);

  // Keys: those of the transport's controls are the page's.
  await page.focus('#pause');
  await page.keyboard.press(' ');
  await page.keyboard.press('Tab');
  await page.waitForTimeout(500);
  const afterSpace = await state();
  await now();
  await page.focus('#seek');
  await page.keyboard.press('ArrowRight');
  await page.waitForTimeout(1000);
  const afterArrow = await state();
  check('transport-keys-are-the-pages',
        afterSpace.state === 'playing' && / \(paused\)$/.test(afterSpace.time) &&
        afterArrow.state === 'playing',
        `after Space on Pause and Tab: ${afterSpace.state}, "${afterSpace.time}"; after an ` +
        `arrow on the bar: ${afterArrow.state}`);
  await onPage(0);
  await endsWithBreak('transport-key-ends-paused-show', page, 'Web Audio',
                      () => page.keyboard.press('x'));
  check('transport-no-console-errors', errors.length === 0, errors.join(' | '));
  await context.close();
}

// A fragment that names no moment of the show plays the whole show.
async function badFragment(browser, url, fragment) {
  const { context, page, errors } = await openPage(browser);
  await page.goto(url + fragment);
  await click(page, 'play-silent');
  const seen = (await titleStarts(page)) === null ? { ok: false, distinct: [], strangers: [] } :
    await titlePictures(page);
  check(`bad-fragment-${fragment}`, seen.ok && errors.length === 0,
        `${titleDetail(seen)}${errors.length ? `; ${errors.join(' | ')}` : ''}`);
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

// The groups of checks, in order; names given after the four paths run only those.
const groups = {
  'without-sound': (url) => withoutSound(browser, url),
  'with-sound': (url) => withSound(browser, url),
  'sound-failure': async (url) => {
    const title = titleFrames(golden);
    const opening = nativePictures(runner, assets, {
      first: 0, count: title.count + sceneFrames(golden, 'sphere_scene_1').count });
    await soundFails(browser, url, 'throw', opening);
    await soundFails(browser, url, 'stop', opening);
  },
  'late-start': async (url) => {
    await lateStart(browser, url, 'time', '#t=0:40.5', Math.floor(40.5 * RETRACES_PER_SECOND));
    await lateStart(browser, url, 'scene', '#scene=4', sceneFrames(golden, 'kukka_scene').first);
    await badFragment(browser, url, '#t=1:2:3');
    await badFragment(browser, url, '#scene=12');
  },
  pacing: (url) => pacingChoice(browser, url),
  transport: (url) => transport(browser, url),
  sharp: async (url) => {
    await sharp(browser, url, '1.25', { viewport: { width: 1000, height: 900 },
                                        deviceScaleFactor: 1.25 }, false);
    await sharp(browser, url, '3-phone', { viewport: { width: 390, height: 844 },
                                           deviceScaleFactor: 3, isMobile: true,
                                           hasTouch: true }, true);
  },
  offline: () => offline(browser),
};
const chosen = process.argv.slice(6);
for (const name of chosen) {
  if (!(name in groups)) throw new Error(`no group ${name}: ${Object.keys(groups).join(', ')}`);
}

const server = await serve(site);
const browser = await launch();
try {
  for (const [name, run] of Object.entries(groups)) {
    if (chosen.length === 0 || chosen.includes(name)) await run(server.url);
  }
} finally {
  await browser.close();
  server.stop();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
