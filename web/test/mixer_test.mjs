// The worklet's mixer (greytide-mixer.wasm) against the native music kit, under Node, the way the
// worklet drives it (128-frame quanta, the events taken after each):
//   - its sound, turned back into 16-bit samples, is the native virtual device's WAV file
//     (greytide-capture's audio.wav) sample for sample;
//   - its sync events are the module's cues (greytide-syncs list) in order, each stamped at the
//     time the list gives (to the millisecond), and its row events start at frame 0 and never
//     go back;
//   - started late (seeking, muted, to a frame inside a tick), its events are the whole run's
//     from that frame on and its sound the whole run's once libxmp has faded the voices in.
//   node mixer_test.mjs MIXER_WASM MODULE WAV CUE_LIST
// Prints one line per check and "N passed, N failed"; exit status 1 when a check failed.
import { readFileSync } from 'node:fs';
import { listedCues } from './cues.mjs';

const [mixerFile, moduleFile, wavFile, cueFile] = process.argv.slice(2);
const RATE = 44100, QUANTUM = 128, EVENT_FIELDS = 6;
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} mixer-${name}${detail ? `: ${detail}` : ''}`);
}

// The 16-bit stereo samples of a WAV file: the "data" chunk.
function wavSamples(bytes) {
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('latin1', at, at + 4) === 'data') {
      return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8,
                                               bytes.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${wavFile}: no data chunk`);
}

const module = new WebAssembly.Module(readFileSync(mixerFile));
const imports = {};
for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
  if (kind === 'function') (imports[from] = imports[from] || {})[name] = () => 52;
}
const file = readFileSync(moduleFile);
// A fresh mixer with the module file, started as the worklet starts it; null when it refuses.
function startMixer() {
  const mixer = new WebAssembly.Instance(module, imports).exports;
  if (mixer._initialize) mixer._initialize();
  new Uint8Array(mixer.memory.buffer, mixer.mixer_file(file.length), file.length).set(file);
  return mixer.mixer_start() === 0 ? mixer : null;
}

const expected = wavSamples(readFileSync(wavFile));
const frames = Math.floor(expected.length / 2);

// Plays `mixer` in quanta from the song's frame `from` to `frames`, as the worklet does, against
// the WAV file from frame `compareFrom` on: the frames that differ, the first of them, the short
// quanta, and the row and sync events.
function play(mixer, from, compareFrom) {
  let differing = 0, firstDifference = -1, short = 0;
  const rows = [], syncs = [];
  for (let done = from; done < frames; done += QUANTUM) {
    const n = Math.min(QUANTUM, frames - done);
    if (mixer.mixer_render(n) < n) ++short;
    const left = new Float32Array(mixer.memory.buffer, mixer.mixer_left(), n);
    const right = new Float32Array(mixer.memory.buffer, mixer.mixer_right(), n);
    for (let i = 0; i < n; ++i) {
      if (done + i < compareFrom) continue;
      const l = Math.round(left[i] * 32768), r = Math.round(right[i] * 32768);
      if (l !== expected[2 * (done + i)] || r !== expected[2 * (done + i) + 1]) {
        if (firstDifference < 0) firstDifference = done + i;
        ++differing;
      }
    }
    const count = mixer.mixer_take_events();
    const events = new Float64Array(mixer.memory.buffer, mixer.mixer_event_data(),
                                    count * EVENT_FIELDS);
    for (let e = 0; e < count; ++e) {
      const fields = events.subarray(e * EVENT_FIELDS, (e + 1) * EVENT_FIELDS);
      const [frame, kind, value, position, , row] = fields;
      (kind === 0 ? rows : syncs).push({ frame, value, position, row });
    }
  }
  return { differing, firstDifference, short, rows, syncs };
}

const mixer = startMixer();
check('starts', mixer !== null);
const { differing, firstDifference, short, rows, syncs } = play(mixer, 0, 0);
check('sound-as-native', differing === 0 && short === 0 && frames > RATE,
      `${frames} frames (${(frames / RATE).toFixed(1)} s), ${differing} differ` +
      (firstDifference >= 0 ? ` (first at frame ${firstDifference})` : '') +
      `, ${short} short quanta`);

const rowsInOrder = rows.length > 0 && rows[0].frame === 0 && rows[0].position === 0 &&
  rows[0].row === 0 && rows.every((r, i) => i === 0 || r.frame > rows[i - 1].frame);
check('rows-in-order', rowsInOrder, `${rows.length} row starts`);

const seconds = frames / RATE;
const listed = listedCues(readFileSync(cueFile, 'utf8')).filter((c) => c.ms < seconds * 1000 - 1);
const mismatches = [];
for (let i = 0; i < Math.max(listed.length, syncs.length); ++i) {
  const want = listed[i], got = syncs[i];
  const ok = want && got && want.position === got.position && want.row === got.row &&
    want.value === got.value && Math.abs(got.frame * 1000 / RATE - want.ms) <= 1;
  if (!ok) mismatches.push(i);
}
check('syncs-as-listed', listed.length > 0 && mismatches.length === 0,
      `${syncs.length} sync events, ${listed.length} cues listed` +
      (mismatches.length ? `, first mismatch at ${mismatches[0]}: ` +
       `${JSON.stringify(listed[mismatches[0]])} against ` +
       `${JSON.stringify(syncs[mismatches[0]])}` : ''));

// A late start: the mixer seeks (muted, its events dropped) to a frame inside a tick, as the
// page's worklet does when the program's kit hands it the song there, in steps of the worklet's
// size. From there its events are the whole run's from that frame on, each one, and from 50 ms
// on (libxmp fades the voices in from the muted mix) its sound is the whole run's.
const SEEK_STEP = 4 * RATE;
for (const at of [Math.round(12.3456 * RATE), 5 * RATE + 1]) {
  const late = startMixer();
  const began = performance.now();
  let steps = 0, reached = 0;
  while (reached < at) {
    reached = late.mixer_seek(at, SEEK_STEP);
    ++steps;
  }
  const seekMs = performance.now() - began;
  const fadeEnd = at + Math.round(0.05 * RATE);
  const after = play(late, at, fadeEnd);
  const same = (got, want) => got.length === want.length &&
    got.every((e, i) => JSON.stringify(e) === JSON.stringify(want[i]));
  const wantRows = rows.filter((e) => e.frame >= at), wantSyncs = syncs.filter((e) => e.frame >= at);
  check(`late-start-at-${at}`, reached === at && steps === Math.ceil(at / SEEK_STEP) &&
        after.differing === 0 && after.short === 0 && wantSyncs.length > 0 &&
        same(after.rows, wantRows) && same(after.syncs, wantSyncs),
        `seek to ${at} in ${steps} steps (${seekMs.toFixed(0)} ms), ` +
        `${after.rows.length}/${wantRows.length} rows, ` +
        `${after.syncs.length}/${wantSyncs.length} syncs as a whole run, ` +
        `${after.differing} frames differ from ${fadeEnd} on` +
        (after.firstDifference >= 0 ? ` (first at ${after.firstDifference})` : ''));
}

const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
