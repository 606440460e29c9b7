// The page in each browser engine (web/test/engines.mjs), as a visitor uses it, with sound:
//   - play: "Play" gives the title's first picture within a few seconds, then pictures that move
//     (each one the native runner's), the sound running without a gap and in step with the
//     pictures (the frame heard just behind the frames mixed), the canvas laid out at its
//     backing store on whole device pixels; a click on the picture ends the show with the end
//     line and the break line; "Play again" plays again, and a click ends it again;
//   - ratio-2: at a device pixel ratio of 2, the canvas as the browser shows it (a screenshot)
//     holds every show pixel as a uniform block of 2x2 device pixels or more;
//   - offline: a second visit with the server stopped plays from what the service worker kept;
//   - transport: Pause holds the picture, the show's clock and the frame heard; each Step moves
//     the clock one frame on and shows one of the native runner's pictures; Play goes on with
//     pictures that move and the sound running; the second scene's mark on the seek bar starts
//     a new show at that scene, and a click still ends the show;
//   - the faults, made on purpose (web/test/faults.js): an output clock running wrong, both
//     clocks of the context running wrong, an output that never starts, the worklet failing
//     mid-show, the page hidden (its sound suspended, as Safari does) and shown again. In each
//     the pictures keep moving within a few seconds, the text panel says in one line when the
//     sound stopped, and a click still ends the show with the end line.
// Nothing may reach the page's errors.
//   node engines_test.mjs ENGINE[,ENGINE...] SITE NATIVE_RUNNER ASSETS GOLDEN_LIST [CHECK...]
// ENGINE: chromium, firefox, firefox-no-output (Firefox with no sound output at all), webkit;
// CHECK: the names in `checks` below (all by default).
// Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { createHash } from 'node:crypto';
import { resolve } from 'node:path';
import { engine as makeEngine, serveSite } from './engines.mjs';
import {
  RETRACES_PER_SECOND, canvasRgb, childTreesCpuSeconds, decodePng, decodePngSize, nativePictures,
  sceneFrames, sha1Hex, titleFrames,
} from './page.mjs';

const [engineNames, ...paths] = process.argv.slice(2);
const [site, runner, assets, golden] = paths.slice(0, 4).map((p) => resolve(p));
const chosen = paths.slice(4);
let engine = null;
let withOutput = true;
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} ${engine.name}-${name}${detail ? `: ${detail}` : ''}`);
}

// The native runner's pictures, made once when first asked for.
function once(make) {
  let made = null;
  return { has: (picture) => (made = made || make()).has(picture) };
}
const title = titleFrames(golden);
const titlePictures = once(() => nativePictures(runner, assets, title));
const opening = once(() => nativePictures(runner, assets, {
  first: 0, count: title.count + sceneFrames(golden, 'sphere_scene_1').count }));
const sphere = once(() => nativePictures(runner, assets, sceneFrames(golden, 'sphere_scene_1')));
const STOPPED = 'Sound stopped (';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const pictureNow = `async () => {
  ${canvasRgb}
  ${sha1Hex}
  const rgb = canvasRgb();
  return rgb && sha1Hex(rgb);
}`;

async function until(page, fn, ms, arg) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await page.run(fn, arg);
    if (value) return value;
  }
  return null;
}

// Waits for a button to be offered, and chooses the pacing `nearest`: only the show's own
// pictures, at any animation-frame rate.
async function ready(page) {
  const ok = await until(page, () => !document.getElementById('play').disabled, 60000);
  await page.run(() => {
    const pacing = document.getElementById('pacing');
    pacing.value = 'nearest';
    pacing.dispatchEvent(new Event('change'));
  });
  return ok;
}

// Clicks `button`: the seconds to the first picture of `set` that is not black, or null within
// `ms`.
async function playUntil(page, button, set, ms = 20000) {
  set.has('');  // the native runner's pictures made before the clock starts
  const clicked = Date.now();
  await page.click(`#${button}`);
  for (const end = clicked + ms; Date.now() < end; await sleep(50)) {
    const picture = await page.run(pictureNow);
    if (picture && set.has(picture) && !black.has(picture)) return (Date.now() - clicked) / 1000;
  }
  return null;
}
const black = new Set();

// The pictures on the canvas every 100 ms for `ms`: those of `set`, and the others; they move
// when at least `least` differ and none is another's.
async function pictures(page, set, ms = 3000, least = 3) {
  const distinct = new Set(), strangers = new Set();
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const picture = await page.run(pictureNow);
    if (black.has(picture)) continue;
    (set.has(picture) ? distinct : strangers).add(picture);
  }
  return { moves: distinct.size >= least && strangers.size === 0,
           detail: `${distinct.size} different pictures of the native runner's, ` +
                   `${strangers.size} others` };
}

// The sound as the page has it now.
function sound(page) {
  return page.run(() => {
    const running = window.greytide.running;
    const audio = running && running.webAudio;
    const text = document.getElementById('text').textContent;
    if (!audio || !running.audioContext) return { text, open: false };
    return { text, open: true, mixed: audio.mixedFrames(), heard: audio.heardFrame(),
             clock: audio.clock ? audio.clock() : null, ...audio.gaps(), state: running.audioContext.state };
  });
}

// Whether the sound has run for the last `seconds` (`before` and `after` read by `sound`): the
// worklet mixed about as much, never ran short, and the frame heard is just behind the frames
// mixed (or ahead of the last report by less than 0.1 s: the worklet reports every 23 ms, and
// WebKit's context time moves on in steps of some 50 ms).
function running(before, after, seconds) {
  const mixed = (after.mixed - before.mixed) / 44100;
  const lead = (after.mixed - after.heard) / 44100;
  return {
    ok: after.open && !after.text.includes(STOPPED) && mixed >= 0.7 * seconds && after.short === 0 &&
        lead >= -0.1 && lead <= 0.5,
    detail: after.open ? `${mixed.toFixed(1)} s mixed in ${seconds} s, ${after.short} quanta ` +
      `short, heard ${(lead * 1000).toFixed(0)} ms behind the mix by the ${after.clock}` +
      `${after.text.includes(STOPPED) ? ', sound stopped' : ''}` : 'no sound output',
  };
}

// Ends the show with a click on the picture: the end line and the break line on the text panel
// (after the device's line, and with `said` a line starting so among them), exit status 255.
async function clickEnds(page, said) {
  await page.click('#screen');
  const ended = await until(page, () => document.body.dataset.state === 'ended', 30000);
  let lines = (await page.run(() => document.getElementById('text').textContent)).split('\n');
  let saidOnce = true;
  if (said) {
    const others = lines.filter((line) => !line.startsWith(said));
    saidOnce = others.length === lines.length - 1;
    lines = others;
  }
  const status = await page.run(() => document.body.dataset.status);
  return {
    ok: ended !== null && status === '255' && saidOnce && lines[0].startsWith('Using ') &&
        lines[2].startsWith('Zelko -- Grey Tide') && lines[3] === 'grey break deluxe',
    detail: `${saidOnce ? '' : `not one line "${said}..."; `}${JSON.stringify(lines)}`,
  };
}

async function noErrors(page, name) {
  const errors = await page.run(() => window.pageErrors);
  check(`${name}-no-page-errors`, errors.length === 0, errors.join(' | '));
}

// The canvas's layout: sized in device pixels at a whole-number enlargement, shown at exactly
// that size on whole device pixels.
function layout(page) {
  return page.run(() => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio;
    const device = [rect.x, rect.y, rect.width, rect.height].map((v) => v * ratio);
    return { ratio, store: [canvas.width, canvas.height], device,
             ok: canvas.width % 320 === 0 && canvas.height % 200 === 0 &&
                 device.every((v) => Math.abs(v - Math.round(v)) < 0.05) &&
                 Math.round(device[2]) === canvas.width && Math.round(device[3]) === canvas.height };
  });
}

const checks = {
  async play(url) {
    const page = await engine.open(1);
    await page.goto(url);
    await ready(page);
    const first = await playUntil(page, 'play', titlePictures);
    check('play-first-picture', first !== null && first <= 10,
          first === null ? 'no picture of the title' : `${first.toFixed(1)} s after the click`);
    const before = await sound(page);
    const moving = await pictures(page, titlePictures);
    check('play-pictures-move', moving.moves, moving.detail);
    const after = await sound(page);
    if (withOutput) {
      const heard = running(before, after, 3);
      check('play-sound-runs', heard.ok, heard.detail);
    } else {
      check('play-says-no-sound', after.text.includes(`${STOPPED}the sound output did not start`),
            JSON.stringify(after.text));
    }
    const shape = await layout(page);
    check('play-canvas-ratio-1', shape.ok && shape.ratio === 1,
          `ratio ${shape.ratio}, backing store ${shape.store.join('x')}, shown at ` +
          `${shape.device.map((v) => v.toFixed(2)).join(', ')}`);
    const ended = await clickEnds(page, withOutput ? null : STOPPED);
    check('play-click-ends', ended.ok, ended.detail);
    const label = await page.run(() => document.getElementById('play').textContent);
    await until(page, () => !document.getElementById('play').disabled, 60000);
    const again = await playUntil(page, 'play', titlePictures);
    const againMoving = again === null ? { moves: false, detail: 'no picture of the title' } :
      await pictures(page, titlePictures, 2000);
    check('play-again', label === 'Play again' && againMoving.moves,
          `button "${label}", ${againMoving.detail}`);
    const endedAgain = await clickEnds(page, withOutput ? null : STOPPED);
    check('play-again-click-ends', endedAgain.ok, endedAgain.detail);
    await noErrors(page, 'play');
    await page.close();
  },

  async 'ratio-2'(url) {
    const page = await engine.open(2);
    await page.goto(url);
    await ready(page);
    const first = await playUntil(page, 'play-silent', titlePictures);
    const shape = await layout(page);
    let blocks = 'no picture of the title';
    let sharp = false;
    if (first !== null) {
      const png = await page.screenshot();
      const { width, channels } = decodePngSize(png);
      const inner = await page.run(() => window.innerWidth);
      const pixels = decodePng(png);
      const [left, top] = shape.device.map((v) => Math.round(v));
      const sx = shape.store[0] / 320, sy = shape.store[1] / 200;
      let mixed = 0;
      const at = (x, y) => channels * ((top + y) * width + left + x);
      for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) {
          const corner = at(x * sx, y * sy);
          for (let dy = 0; dy < sy; ++dy) {
            for (let dx = 0; dx < sx; ++dx) {
              const p = at(x * sx + dx, y * sy + dy);
              if (pixels[p] !== pixels[corner] || pixels[p + 1] !== pixels[corner + 1] ||
                  pixels[p + 2] !== pixels[corner + 2]) {
                ++mixed;
                dy = sy;
                break;
              }
            }
          }
        }
      }
      sharp = width === inner * 2 && mixed === 0 && sx >= 2 && sy >= 2;
      blocks = `screenshot ${width} device pixels wide for ${inner} CSS pixels, ` +
               `${mixed} show pixels not a uniform block`;
    }
    check('canvas-ratio-2', shape.ok && shape.ratio === 2 && sharp,
          `ratio ${shape.ratio}, backing store ${shape.store.join('x')}, shown at ` +
          `${shape.device.map((v) => v.toFixed(2)).join(', ')}; ${blocks}`);
    await noErrors(page, 'ratio-2');
    await page.close();
  },

  async transport(url) {
    const page = await engine.open(1);
    await page.goto(url);
    await ready(page);
    // Paused within the title and played on there: the pictures after play are the title's
    // (on a page too busy for every frame, the turning sphere after it has pictures of its own).
    const first = await playUntil(page, 'play', titlePictures);
    await sleep(1000);
    // How far the sound heard is behind the show's clock (ms): the median of ten readings, and
    // the clock the page read the frame heard from.
    const lag = () => page.run(async () => {
      const running = window.greytide.running, lags = [];
      for (let i = 0; i < 10; ++i) {
        lags.push(running.webMachine.songSeconds() * 1000 -
                  running.webAudio.songFrameHeard() / 44.1);
        await new Promise((done) => setTimeout(done, 50));
      }
      return { ms: lags.sort((a, b) => a - b)[5], clock: running.webAudio.clock() };
    });
    // Read twice a second apart: whether the sound keeps time with the clock at all.
    const lagEarlier = withOutput ? await lag() : null;
    await sleep(1000);
    const lagBefore = withOutput ? await lag() : null;
    const show = () => page.run(() => {
      const running = window.greytide.running;
      return { retrace: running.webMachine.retrace(), heard: running.webAudio.heardFrame(),
               time: document.getElementById('time').value };
    });
    await page.click('#pause');
    await sleep(300);
    const held = { ...(await show()), picture: await page.run(pictureNow) };
    await sleep(1500);
    const later = { ...(await show()), picture: await page.run(pictureNow) };
    check('transport-pause-holds', first !== null && held.picture === later.picture &&
          held.retrace === later.retrace && held.heard === later.heard &&
          / \(paused\)$/.test(later.time),
          `${first === null ? 'no picture of the title; ' : ''}frame ${held.retrace} to ` +
          `${later.retrace}, heard ${held.heard} to ${later.heard}, the picture ` +
          `${held.picture === later.picture ? 'held' : 'changed'}, the time reads "${later.time}"`);
    // Three steps, each waited for (its frame drawn): the clock three frames on, each picture
    // one of the native runner's.
    const stepped = [];
    for (let i = 0; i < 3; ++i) {
      const before = await page.run(pictureNow);
      await page.click('#step');
      let picture = before;
      for (const end = Date.now() + 5000; Date.now() < end && picture === before; await sleep(50)) {
        picture = await page.run(pictureNow);
      }
      stepped.push(picture);
    }
    const afterSteps = await show();
    check('transport-steps', afterSteps.retrace === later.retrace + 3 &&
          stepped.every((p) => opening.has(p) && !black.has(p)),
          `frame ${later.retrace} to ${afterSteps.retrace}; ` +
          `${stepped.filter((p) => opening.has(p)).length} of 3 pictures the native runner's`);
    // Play: the sound runs on, as far behind the show's clock as before the pause, to within
    // 50 ms, when both readings came
    // from a clock of the context and the sound kept time before the pause (the worklet takes
    // the pause and the play between the bursts of quanta that the audio thread renders: at
    // rest a quantum or a few, 3 to 10 ms, under a load of 19 seen 31 ms). The page's own clock,
    // which a page falls back on when the context's clocks misbehave, is only carried on from
    // the worklet's reports and wanders by more than that; and Firefox's stand-in output runs
    // slow under load, its sound falling behind the clock pause or not.
    await page.click('#pause');
    const before = await sound(page);
    // The clock runs on (two seconds at least in three) and the pictures are the title's: one
    // at least, since the title changes a row at a time and a loaded Firefox reads the canvas
    // back a few times a second only.
    const playedFrom = await show();
    const moving = await pictures(page, titlePictures, 3000, 1);
    const playedTo = await show();
    moving.moves = moving.moves && playedTo.retrace - playedFrom.retrace >= 2 * 70;
    moving.detail = `frame ${playedFrom.retrace} to ${playedTo.retrace} in 3 s, ${moving.detail}`;
    const after = await sound(page);
    let heard = { ok: true, detail: 'no sound output' };
    if (withOutput) {
      const lagAfter = await lag();
      const mixed = (after.mixed - before.mixed) / 44100;
      const comparable = lagBefore.clock === lagAfter.clock && lagAfter.clock !== 'page clock' &&
        Math.abs(lagBefore.ms - lagEarlier.ms) <= 5;
      heard = {
        ok: after.open && !after.text.includes(STOPPED) && mixed >= 2 && after.short === 0 &&
            (!comparable || Math.abs(lagAfter.ms - lagBefore.ms) <= 50),
        detail: `${mixed.toFixed(1)} s mixed in 3 s, ${after.short} quanta short, the sound ` +
          `${lagBefore.ms.toFixed(1)} ms behind the show's clock before the pause by the ` +
          `${lagBefore.clock} and ${lagAfter.ms.toFixed(1)} ms after by the ${lagAfter.clock}` +
          `${comparable ? '' : ` (not compared; ${lagEarlier.ms.toFixed(1)} ms a second before ` +
            'the pause)'}${after.text.includes(STOPPED) ? ', sound stopped' : ''}`,
      };
    }
    check('transport-play-goes-on', moving.moves && heard.ok, `${moving.detail}; ${heard.detail}`);
    // The second scene's mark: a new show, standing on the page's machine at the scene's start
    // within a few seconds (the song's time from its first frame on). Its pictures are not held
    // against the native runner's: on a loaded machine Firefox draws too slowly for every frame
    // of the turning sphere, and its pictures then are its own.
    const sceneStart = sceneFrames(golden, 'sphere_scene_1').first / RETRACES_PER_SECOND;
    await page.run(() => { window.showBefore = window.greytide.running; });
    const marked = Date.now();
    await page.click('#marks button:nth-child(2)');
    let landed = null;
    for (const end = marked + 20000; Date.now() < end && landed === null; await sleep(20)) {
      landed = await page.run(() => {
        const running = window.greytide.running;
        const seconds = running && running !== window.showBefore ?
          running.webMachine.songSeconds() : -1;
        return seconds >= 0 ? seconds : null;
      });
    }
    const seconds = (Date.now() - marked) / 1000;
    check('transport-scene-mark',
          landed !== null && landed >= sceneStart && landed < sceneStart + 1,
          landed === null ? 'no new show on the page\'s machine' :
            `a new show at ${landed.toFixed(3)} s of the song ${seconds.toFixed(1)} s after the ` +
            `click (the scene starts at ${sceneStart.toFixed(3)} s)`);
    const ended = await clickEnds(page, withOutput ? null : STOPPED);
    check('transport-click-ends', ended.ok, ended.detail);
    await noErrors(page, 'transport');
    await page.close();
  },

  async offline() {
    const server = await serveSite(site);
    const page = await engine.open(1);
    await page.goto(server.url);
    const kept = await page.run(async () => {
      await navigator.serviceWorker.ready;
      for (let tries = 0; tries < 100; ++tries) {
        const names = await caches.keys();
        const name = names.find((n) => n.startsWith('greytide-'));
        if (name) {
          const count = (await (await caches.open(name)).keys()).length;
          if (count >= 12) return count;
        }
        await new Promise((done) => setTimeout(done, 100));
      }
      return 0;
    });
    await server.stop();
    let loaded = true;
    await page.goto(server.url).catch((error) => { loaded = String(error); });
    let first = null;
    if (loaded === true && await ready(page)) {
      first = await playUntil(page, 'play-silent', titlePictures);
    }
    check('offline-second-visit', first !== null,
          `${kept} files kept; second visit ${loaded === true ? 'loaded' : loaded}, ` +
          `${first === null ? 'no picture of the title' : 'the title plays'}`);
    await page.close();
  },
};

// A fault: the show must go on within a few seconds of Play and keep its time: the first
// sphere scene follows the title when it should (the title lasts 7.6 s, its first picture that
// is not black comes 0.3 s in), the pictures all the native runner's; a click ends it. `make`
// (run in the page once the title shows) makes a fault mid-show and `undo`, UNDO_MS later, ends
// it; `sounds`: the sound must run on as well (a clock fault); `said`: the start of the one
// line on the text panel (null: none, unless there is no sound output at all).
const SPHERE_BY_S = 8.5;
const UNDO_MS = 3000;
function fault(name, { path = '', make = null, undo = null, sounds = false, said = STOPPED }) {
  return async (url) => {
    const page = await engine.open(1);
    await page.goto(`${url}${path}`);
    await ready(page);
    sphere.has('');
    const first = await playUntil(page, 'play', opening);
    const firstAt = Date.now();
    let sphereAfter = null;
    let heard = { ok: true, detail: '' };
    const strangers = new Set();
    if (first !== null) {
      if (make) await page.run(make);
      const before = await sound(page);
      let undone = undo === null;
      for (const end = firstAt + 15000; Date.now() < end && sphereAfter === null; await sleep(50)) {
        if (!undone && Date.now() - firstAt >= UNDO_MS) {
          await page.run(undo);
          undone = true;
        }
        const picture = await page.run(pictureNow);
        if (sphere.has(picture)) sphereAfter = (Date.now() - firstAt) / 1000;
        else if (!opening.has(picture)) strangers.add(picture);
      }
      const after = await sound(page);
      if (sounds && withOutput) heard = running(before, after, 5);
    }
    check(`${name}-show-goes-on`, first !== null && first <= 8 && sphereAfter !== null &&
          sphereAfter <= SPHERE_BY_S && strangers.size === 0 && heard.ok,
          `${first === null ? 'no picture' : `first picture ${first.toFixed(1)} s after the click`}` +
          `, the sphere ${sphereAfter === null ? 'never' : `${sphereAfter.toFixed(1)} s`} after ` +
          `it, ${strangers.size} pictures not the native runner's${heard.detail ? `; ${heard.detail}` : ''}`);
    // With no output at all, every show says so.
    const ended = await clickEnds(page, said || (withOutput ? null : STOPPED));
    check(`${name}-click-ends`, ended.ok, ended.detail);
    await noErrors(page, name);
    await page.close();
  };
}

Object.assign(checks, {
  'output-clock': fault('output-clock', { path: 'fault/output-clock/', sounds: true,
                                          said: null }),
  'context-clocks': fault('context-clocks', { path: 'fault/context-clocks/', sounds: true,
                                              said: null }),
  'no-output': fault('no-output', { path: 'fault/no-output/' }),
  'worklet-fails': fault('worklet-fails', {
    make: () => window.greytide.running.audioNode &&
      window.greytide.running.audioNode.port.postMessage({ test: 'throw' }) }),
  // Hidden as Safari hides a page: its visibility changes and its sound is suspended.
  hidden: fault('hidden', {
    make: () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                          get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      const context = window.greytide.running.audioContext;
      if (context) context.suspend();
    },
    undo: () => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
      const context = window.greytide.running.audioContext;
      if (context && context.state !== 'closed') context.resume();
    } }),
});

// The figures of docs/figures.md, asked for by name only (not a check): Play to the first
// picture, the sound's latency, the gaps with the page's thread held busy 150 ms once a second
// for 10 s, and the CPU time of the browser's processes (all below this one) over 10 s of show.
async function figures(url) {
  const page = await engine.open(1);
  await page.goto(url);
  await ready(page);
  const first = await playUntil(page, 'play', titlePictures);
  const latency = await page.run(() => window.greytide.running.webAudio.latencyFrames() / 44.1);
  const before = await sound(page);
  await page.run(() => {
    window.busyTimer = setInterval(() => {
      for (const end = performance.now() + 150; performance.now() < end;);
    }, 1000);
  });
  await sleep(10000);
  await page.run(() => clearInterval(window.busyTimer));
  const after = await sound(page);
  const cpuBefore = childTreesCpuSeconds(), wallBefore = Date.now();
  await sleep(10000);
  const cpu = childTreesCpuSeconds() - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
  console.log(`FIGURES ${engine.name} ${engine.version}: Play to the first picture of the title ` +
              `${first === null ? 'never' : `${first.toFixed(1)} s`}; latency ${latency.toFixed(1)} ms; ` +
              `busy thread: ${after.short - before.short} quanta short, ` +
              `${after.skips - before.skips} skipped, ${((after.mixed - before.mixed) / 44100).toFixed(1)} s ` +
              `mixed in 10 s; CPU ${(100 * cpu / wall).toFixed(0)} % of a core; clock ${after.clock}`);
  await page.close();
}

for (const name of chosen) {
  if (!(name in checks) && name !== 'figures') throw new Error(`no check ${name}: ${Object.keys(checks).join(', ')}`);
}
black.add(createHash('sha1').update(Buffer.alloc(320 * 200 * 3)).digest('hex'));
const server = await serveSite(site);
try {
  for (const name of engineNames.split(',')) {
    const started = Date.now();
    engine = await makeEngine(name);
    // Without a sound output the show plays on without sound, after saying so.
    withOutput = name !== 'firefox-no-output';
    console.log(`${engine.name}: ${engine.version}`);
    try {
      if (chosen.includes('figures')) await figures(server.url);
      for (const [checkName, run] of Object.entries(checks)) {
        if (chosen.length > 0 && !chosen.includes(checkName)) continue;
        try {
          await run(server.url);
        } catch (error) {
          check(checkName, false, `${error.stack || error}`.split('\n').slice(0, 3).join(' '));
          await engine.closePages();
        }
      }
    } finally {
      await engine.close();
    }
    console.log(`  (${engine.name}: ${((Date.now() - started) / 1000).toFixed(0)} s)`);
  }
} finally {
  await server.stop();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
