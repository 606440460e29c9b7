// What the page tests and the page figures share: the page served on 127.0.0.1, Debian's
// Chromium driven headless, the canvas read back, and the native runner's pictures to hold it
// against.
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const RETRACES_PER_SECOND = 25175000 / 359200;  // 70.086 Hz

const CLOCK_TICKS = 100;  // USER_HZ: /proc's unit of CPU time

// CPU seconds (user + system) of the processes this one started that `pick` takes by their
// name (a browser, its driver), and of every process below those.
export function childTreesCpuSeconds(pick = () => true) {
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
  let total = 0;
  for (const [pid, seconds] of cpu) {
    let p = pid;  // up to the child of this process that it stands below, if any
    while (p > 1 && parents.has(p) && parents.get(p) !== process.pid) p = parents.get(p);
    if (parents.get(p) === process.pid && pick(names.get(p))) total += seconds;
  }
  return total;
}

// Serves `folder` with Python's http.server on 127.0.0.1 and a free port; resolves to
// { url, stop }.
export function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'] });
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const port = /port (\d+)/.exec(output);
      if (port) resolve({ url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`http.server ended with status ${code}`)));
  });
}

// Debian's Chromium, headless, with a fresh profile (Playwright makes one) and none of its
// background connections: this machine's network is closed.
export function launch() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Runs in the page (its source is sent there): the picture on the page's canvas as 320x200
// RGB, or null before the canvas is laid out. The canvas holds it enlarged by whole numbers
// across and down with nearest neighbour: one pixel of each block is it.
export function canvasRgb() {
  const canvas = document.getElementById('screen');
  if (!canvas || canvas.width < 320) return null;
  const scaleX = canvas.width / 320, scaleY = canvas.height / 200;
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const from = 4 * (y * scaleY * canvas.width + x * scaleX);
      rgb.set(rgba.subarray(from, from + 3), 3 * (y * 320 + x));
    }
  }
  return rgb;
}

// Runs in the page: the SHA-1 of `bytes` in hex.
export async function sha1Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Runs in the page before its own scripts: at every animation frame, that is each time the
// browser paints, the canvas is read back and kept when it differs from the last one kept,
// until window.paintedStop is set or 300 are kept. A picture that the program shows and
// replaces without giving the page back is never painted, and never kept.
function recordPainted() {
  window.paintedPictures = [];
  window.paintedTimes = [];  // performance.now() of the paint that first showed each
  window.paintedStop = false;
  const record = (time) => {
    const rgb = canvasRgb();
    const kept = window.paintedPictures;
    const last = kept[kept.length - 1];
    if (rgb && (!last || last.some((v, i) => v !== rgb[i]))) {
      kept.push(rgb);
      window.paintedTimes.push(time);
    }
    if (!window.paintedStop && kept.length < 300) requestAnimationFrame(record);
  };
  requestAnimationFrame(record);
}

// Stops the recording; the SHA-1s of the pictures painted so far and the page's clock (ms) at
// the paint that first showed each.
export function paintedPicturesAndTimes(page) {
  return page.evaluate(`(async () => {
    ${sha1Hex}
    window.paintedStop = true;
    const sums = [];
    for (const rgb of window.paintedPictures) sums.push(await sha1Hex(rgb));
    return { sums, times: window.paintedTimes };
  })()`);
}

// Sets `page` up, before it loads, to keep the pictures the browser paints (see recordPainted).
export function recordPaintedPictures(page) {
  return page.addInitScript({ content: `${canvasRgb}\n(${recordPainted})();` });
}

// Starts keeping the pictures painted afresh, in a page that has loaded (the pictures kept so
// far are dropped).
export function recordPaintedAgain(page) {
  return page.evaluate(`window.paintedStop = true; ${canvasRgb}\n(${recordPainted})();`);
}

// Stops the recording; the SHA-1s of the pictures painted so far, in order.
export async function paintedPictures(page) {
  return (await paintedPicturesAndTimes(page)).sums;
}

// The picture on the page's canvas, 320x200 RGB (null before the canvas is laid out), the
// refresh it was drawn for ({ start, end }, the page's clock in ms) and the pictures the machine
// mixed into it ([{ share, rgb }], shares in 0.16 fixed point), read at the same moment.
export async function canvasDrawn(page) {
  const drawn = await page.evaluate(`(() => {
    ${canvasRgb}
    const rgb = canvasRgb();
    if (!rgb) return null;
    const base64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 4096) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
      }
      return btoa(text);
    };
    const machine = window.greytide.running.webMachine;
    return { rgb: base64(rgb), refresh: machine.drawnRefresh(),
             parts: machine.drawnParts().map((p) => ({ share: p.share, rgb: base64(p.rgb) })) };
  })()`);
  return drawn === null ? null : {
    rgb: Buffer.from(drawn.rgb, 'base64'), refresh: drawn.refresh,
    parts: drawn.parts.map((p) => ({ share: p.share, rgb: Buffer.from(p.rgb, 'base64') })),
  };
}

// The picture on the page's canvas, summed up as a SHA-1 in hex.
export function canvasPicture(page) {
  return page.evaluate(`(async () => {
    ${canvasRgb}
    ${sha1Hex}
    const rgb = canvasRgb();
    return rgb && sha1Hex(rgb);
  })()`);
}

// Reads an 8-bit RGB PNG (the runner's) into its raw rows, RGB. An 8-bit RGBA one (a browser's
// screenshot) gives RGBA rows; `decodePngSize` tells its width, height and bytes a pixel.
export function decodePngSize(bytes) {
  if (bytes[24] !== 8 || (bytes[25] !== 2 && bytes[25] !== 6) || bytes[28] !== 0) {
    throw new Error('not 8-bit RGB or RGBA');
  }
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20),
           channels: bytes[25] === 6 ? 4 : 3 };
}

export function decodePng(bytes) {
  const { width, height, channels } = decodePngSize(bytes);
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') data.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const filtered = inflateSync(Buffer.concat(data));
  const row = width * channels, rgb = Buffer.alloc(row * height);
  for (let y = 0; y < height; ++y) {
    const filter = filtered[y * (row + 1)];
    for (let i = 0; i < row; ++i) {
      const raw = filtered[y * (row + 1) + 1 + i];
      const a = i >= channels ? rgb[y * row + i - channels] : 0;
      const b = y > 0 ? rgb[(y - 1) * row + i] : 0;
      const c = i >= channels && y > 0 ? rgb[(y - 1) * row + i - channels] : 0;
      const paeth = () => {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predictor = [0, a, b, (a + b) >> 1, filter === 4 ? paeth() : 0][filter];
      rgb[y * row + i] = (raw + predictor) & 255;
    }
  }
  return rgb;
}

// The SHA-1s of the pictures that the native runner shows in `count` frames from `first` on.
export function nativePictures(runner, assets, range) {
  return nativeRun(runner, assets, range, (names, read) =>
    new Set(names.map((name) => createHash('sha1').update(read(name)).digest('hex'))));
}

// The same, in frame order, one for each frame (pictures that repeat are there each time).
export function nativePictureList(runner, assets, range) {
  return nativeRun(runner, assets, range, (names, read) =>
    names.sort().map((name) => createHash('sha1').update(read(name)).digest('hex')));
}

// The native runner's PNGs of `count` frames from `first` on: `take(names, read)`, where
// read(name) decodes one.
function nativeRun(runner, assets, { first, count }, take) {
  const folder = mkdtempSync(join(tmpdir(), 'greytide-frames-'));
  try {
    // Frame n starts at n / 70.086 s; the runner shows the frame in whose period --from falls,
    // and none from the one in whose period --to falls on. The start rounded down to the
    // microsecond, never past its frame's start (rounded up, the range would lose its first
    // frame); the end rounded up, never before its frame's start (rounded down, it would lose
    // its last).
    const seconds = (frame, round) =>
      (round(frame / RETRACES_PER_SECOND * 1e6) / 1e6).toFixed(6);
    const from = seconds(first, Math.floor);
    const to = seconds(first + count, Math.ceil);
    const run = spawnSync(runner, ['--from', from, '--to', to, '--png', folder], { cwd: assets });
    if (run.status !== 0) {
      throw new Error(`${runner}: ${run.error || `status ${run.status}`} ${run.stderr || ''}`);
    }
    return take(readdirSync(folder), (name) => decodePng(readFileSync(join(folder, name))));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The SHA-1 of the precalculating picture as the screen shows it: data/precatxt.pcx of
// `assets` (320x200, run-length encoded, its 8-bit palette behind the marker 12 at the end),
// the palette cut to the DAC's 6 bits and widened again as the screen does (v << 2 | v >> 4).
// The runners cannot give it: preparing takes no virtual time, so no frame of theirs shows it.
export function precalculatingPicture(assets) {
  const file = readFileSync(join(assets, 'data', 'precatxt.pcx'));
  const lineBytes = file.readUInt16LE(66);
  const indices = Buffer.alloc(lineBytes * 200);
  for (let at = 128, out = 0; out < indices.length;) {
    const byte = file[at++];
    const count = byte >= 0xc0 ? byte & 0x3f : 1;
    const value = byte >= 0xc0 ? file[at++] : byte;
    indices.fill(value, out, Math.min(out + count, indices.length));
    out += count;
  }
  const palette = file.subarray(file.length - 768);
  const rgb = Buffer.alloc(320 * 200 * 3);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      for (let c = 0; c < 3; ++c) {
        const v = palette[3 * indices[y * lineBytes + x] + c] >> 2;
        rgb[3 * (y * 320 + x) + c] = (v << 2) | (v >> 4);
      }
    }
  }
  return createHash('sha1').update(rgb).digest('hex');
}

// The title scene's first frame and number of frames, from the golden frame list.
export function titleFrames(goldenList) {
  return sceneFrames(goldenList, 'title_scene');
}

// The frames of scene `name` in the golden list: { first, count }.
export function sceneFrames(goldenList, name) {
  const line = readFileSync(goldenList, 'utf8').split('\n').find((l) => l.startsWith(`${name} `));
  const [, first, count] = line.split(' ');
  return { first: Number(first), count: Number(count) };
}
