// The page's sound, off the page's thread: an AudioWorkletProcessor that runs the music kit's
// mixer (greytide-mixer.wasm, web/mixer.cpp) on the audio rendering thread, one render quantum
// (128 frames, 2.9 ms) at a time, so it holds no sound of its own beyond the quantum it fills.
//
// Messages from the page (node.port): { module } the compiled mixer, { file } the module file's
// bytes, { start: true, at } play from the next quantum on, from the song's frame `at` (a late
// start: the song is first mixed muted up to there, SEEK_FRAMES a quantum, while the output
// stays silent); { ahead: frame } while the show runs ahead to a late start: the song may be
// mixed muted up to that frame already, which lies before the start's (so the start's own seek
// is short); the transport's { pause: true } (the output goes silent from the next quantum
// on and the song stands still), { resume: true } (the song goes on from where it stood) and
// { step: frames } (the song moves on by `frames`, mixed muted, its events sent as usual);
// and, for the page's tests, { test: 'throw' } the processor fails at its next quantum (the
// node's processorerror), { test: 'stop' } it stops there without a word. To the page: { error }
// once, when the mixer cannot play (it then stops), or
// { frame, mixed, events, first, paused, steps, short, skips }: the context frame up to which the
// output has been filled (the end of this quantum), the frames mixed so far from `at` on (every
// event up to the frame before it is in this or an earlier message), the new events (6 numbers
// each: the song's frame, kind, value, position, pattern, row), the context frame at which the
// song's frame `at` was played or would have been (-1 until the first quantum heard; a pause
// moves it on by the quanta paused, a step back by the frames stepped, so that the frame heard
// is always the context frame heard less `first`), whether the song stands paused, the steps
// taken so far (each step's events are in the message that first counts it), the quanta
// in which the mixer ran out of mixed sound (silence played) and the quanta the audio thread
// skipped. It posts after each quantum with events, after each pause, resume and step, and at
// least every REPORT_QUANTA quanta, also while it seeks or stands paused.
const REPORT_QUANTA = 8;  // 23 ms
const QUANTUM = 128;      // frames of a render quantum
const EVENT_FIELDS = 6;
// Song frames mixed muted in one quantum while seeking: 3:00 of song in 180 quanta (0.5 s). One
// second of song takes the mixer about as long as a quantum lasts: more overruns the audio
// thread, and Firefox then plays the missed quanta in a burst that throws its clock ahead.
const SEEK_FRAMES = 44100;

// A standalone module asks for a few WASI functions (output, clock, exit), none of which the
// mixer reaches while it plays: each answers "not supported" (52, ENOSYS).
function wasiStubs(module) {
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    imports[from] = imports[from] || {};
    imports[from][name] = () => 52;
  }
  return imports;
}

class MixerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.mixer = null;     // the instance's exports
    this.file = null;
    this.playing = false;
    this.failed = false;
    this.at = 0;           // the song's frame first heard
    this.test = null;      // a failure asked for by the page's tests
    this.seeking = false;
    this.ahead = 0;        // the frame the song may be mixed muted to before the start
    this.started = false;  // the mixer has the module file and plays it
    this.paused = false;
    this.stepping = 0;     // frames to move on by, muted, before the next quantum
    this.steps = 0;        // steps asked for
    this.stepsDone = 0;    // steps taken
    this.first = -1;       // context frame of the song's frame 0
    this.lastFrame = -1;   // context frame of the last quantum
    this.short = 0;
    this.skips = 0;
    this.sinceReport = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    try {
      if (message.module) {
        this.mixer = new WebAssembly.Instance(message.module, wasiStubs(message.module)).exports;
        if (this.mixer._initialize) this.mixer._initialize();
      }
      if (message.file) this.file = message.file;
      if (message.ahead) this.ahead = message.ahead;
      if (message.start) this.start(message.at || 0);
      if (message.pause) this.paused = true;
      if (message.resume) {
        this.paused = false;
        this.sinceReport = REPORT_QUANTA;  // the page waits for word that it plays again
      }
      if (message.step) {
        this.stepping += message.step;
        ++this.steps;
      }
      if (message.test) this.test = message.test;
    } catch (error) {
      this.fail(`the mixer cannot start (${error.message})`);
    }
  }

  // Reads the module file into the mixer and starts its song; false after saying why not.
  begin() {
    if (this.started) return true;
    if (!this.mixer || !this.file) {
      this.fail('the mixer or the module file is missing');
      return false;
    }
    const place = this.mixer.mixer_file(this.file.length);
    new Uint8Array(this.mixer.memory.buffer, place, this.file.length).set(this.file);
    this.file = null;
    if (this.mixer.mixer_start() !== 0) {
      this.fail('the mixer cannot play the module');
      return false;
    }
    this.started = true;
    return true;
  }

  // Starts the song; it is heard from its frame `at` on.
  start(at) {
    if (!this.begin()) return;
    this.at = at;
    this.seeking = at > 0;
    this.playing = true;
  }

  fail(reason) {
    this.failed = true;
    this.port.postMessage({ error: reason });
  }

  process(inputs, outputs) {
    const output = outputs[0];
    if (this.test === 'throw') throw new Error('the processor fails on purpose');
    if (this.test === 'stop') return false;
    if (!this.playing) {
      // Running ahead: the song mixed muted towards the frame it may reach before the start.
      if (this.ahead > 0 && !this.failed && this.mixer && (this.started || this.file) &&
          this.begin()) {
        this.mixer.mixer_seek(this.ahead, SEEK_FRAMES);
      }
      return !this.failed;
    }
    if (this.seeking) {
      this.seeking = this.mixer.mixer_seek(this.at, SEEK_FRAMES) < this.at;
      if (++this.sinceReport >= REPORT_QUANTA) this.report(0);
      return true;  // the output stays silent
    }
    const frames = output[0].length;
    if (this.stepping > 0) this.step();
    if (this.paused) {
      // Silence, and the song stands: it is heard one quantum later than it would have been.
      if (this.first >= 0) this.first += frames;
      this.lastFrame = currentFrame;
      if (++this.sinceReport >= REPORT_QUANTA) this.report(0);
      return true;
    }
    // The song's frame `at` is heard at `first`, the frames stepped over never.
    if (this.first < 0) this.first = currentFrame - (this.mixer.mixer_frames() - this.at);
    else if (currentFrame !== this.lastFrame + frames) ++this.skips;
    this.lastFrame = currentFrame;

    const done = this.mixer.mixer_render(frames);
    if (done < frames) ++this.short;
    // Fresh views each time: the module's memory may have grown and moved.
    const memory = this.mixer.memory.buffer;
    output[0].set(new Float32Array(memory, this.mixer.mixer_left(), frames));
    if (output.length > 1) {
      output[1].set(new Float32Array(memory, this.mixer.mixer_right(), frames));
    }

    const count = this.mixer.mixer_take_events();
    if (count > 0 || ++this.sinceReport >= REPORT_QUANTA) this.report(count);
    return true;
  }

  // A frame step of the transport: the song moves on by `stepping` frames, mixed and not heard,
  // its events sent at once.
  step() {
    const events = [];
    for (let left = this.stepping; left > 0;) {
      const frames = Math.min(left, QUANTUM);
      this.mixer.mixer_render(frames);
      const count = this.mixer.mixer_take_events();
      events.push(...new Float64Array(this.mixer.memory.buffer, this.mixer.mixer_event_data(),
                                      count * EVENT_FIELDS));
      left -= frames;
    }
    if (this.first >= 0) this.first -= this.stepping;
    this.stepping = 0;
    this.stepsDone = this.steps;
    this.report(0, events);
  }

  // Sends the `count` events the mixer holds, after `before` (events already taken).
  report(count, before = []) {
    const taken = new Float64Array(this.mixer.memory.buffer, this.mixer.mixer_event_data(),
                                   count * EVENT_FIELDS);
    const events = before.length > 0 ? Float64Array.from([...before, ...taken]) : taken.slice();
    const mixed = this.seeking ? 0 : this.mixer.mixer_frames() - this.at;
    this.port.postMessage({ frame: currentFrame + QUANTUM, mixed, events, first: this.first,
                            paused: this.paused, steps: this.stepsDone, short: this.short,
                            skips: this.skips });
    this.sinceReport = 0;
  }
}

registerProcessor('greytide-mixer', MixerProcessor);
