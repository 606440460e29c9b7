// The browser side of the web machine (platform/web_machine.cpp) and of the web sound output
// (platform/web_audio.cpp), put in front of the generated module code (--pre-js). Each run of the
// program is a fresh instance of the module (Play again makes another): attach takes the page's
// canvas and input, detach gives them back when the program ends.
//
// The page hands its elements over as Module.pageElements before the program starts: `stage`
// (the box that goes fullscreen), `screen` (the canvas inside it), `fullscreen` (a button),
// `pacing` (a <select> of auto, blend, nearest, exact) and `transport` (the box of the page's
// own controls: keys used on them are the page's, see onKeyDown). At each animation
// frame the machine asks the program for the picture of the screen's refresh that has just
// ended, [the last frame's timestamp, this one's), paced by the pacing rule (platform/pacing.h),
// puts it on an offscreen 320x200 canvas and copies that to the visible canvas, whose backing
// store is sized in device pixels: each show pixel becomes a block of whole numbers of device
// pixels (nearest neighbour), so every pixel is a sharp block at any device pixel ratio, and the
// canvas is laid out at exactly that size.

Module.webMachine = (function () {
  var WIDTH = 320, HEIGHT = 200;
  // 320x200 filled the 4:3 screen of a CRT: a show pixel is 5 wide for 6 high.
  var PIXEL_ASPECT = 5 / 6;
  // Enlargements whose shape is within this of the CRT's are taken as the 4:3 shape.
  var SHAPE_TOLERANCE = 0.1;
  var picture = null;      // offscreen 320x200 canvas holding the last picture
  var pictureContext = null;
  var pixels = null;       // ImageData of 320x200
  var screen = null;       // the visible canvas
  var screenContext = null;
  var stage = null;
  var fullscreenButton = null;
  var observer = null;
  var box = { width: 0, height: 0 };  // the stage's content box in device pixels
  var keyWaiting = false;
  var pacingChoice = null;  // the <select>
  // As the program numbers them (greytide_web_refresh).
  var WAYS = ['exact', 'nearest', 'blend'];
  // "auto" is the program's choice for the screen's rate (platform::automatic_pacing), as on the
  // desktop. The screen's rate is the median spacing of the last REFRESHES_MEASURED animation
  // frames (a page held up, or a move to another screen, shifts it only for a moment); until
  // there are that many, exact.
  var REFRESHES_MEASURED = 31;
  var gaps = [];            // the latest animation frames' spacing, ms
  var automatic = 'exact';
  var lastStamp = null;     // the last animation frame's timestamp
  var animating = false;
  var drawn = null;         // the refresh whose picture the canvas shows, { start, end } in ms
  var transport = null;     // the box of the transport's controls
  var stopAsked = false;    // the page asked the program to end at its next wait
  var keepPicture = false;  // ... and to leave the canvas as it is then (a seek: the next show's
                            // first picture replaces it)

  function measureRefresh(gap) {
    gaps.push(gap);
    if (gaps.length > REFRESHES_MEASURED) gaps.shift();
    if (gaps.length < REFRESHES_MEASURED) return;
    var sorted = gaps.slice().sort(function (a, b) { return a - b; });
    var hz = 1000 / sorted[(REFRESHES_MEASURED - 1) / 2];
    var way = WAYS[Module._greytide_web_automatic_pacing(hz)];
    if (way !== automatic || !pacingChoice.dataset.measured) {
      automatic = way;
      pacingChoice.dataset.measured = 'true';
      pacingChoice.options[0].textContent = 'auto (' + way + ', ' + hz.toFixed(0) + ' Hz)';
    }
  }

  // One refresh: the picture of [lastStamp, stamp) of the page's clock.
  function onAnimationFrame(stamp) {
    if (!animating) return;
    requestAnimationFrame(onAnimationFrame);
    if (lastStamp !== null && stamp > lastStamp) {
      measureRefresh(stamp - lastStamp);
      var chosen = pacingChoice.value === 'auto' ? automatic : pacingChoice.value;
      var rgba = Module._greytide_web_refresh(WAYS.indexOf(chosen), lastStamp, stamp);
      if (rgba) {
        pixels.data.set(HEAPU8.subarray(rgba, rgba + WIDTH * HEIGHT * 4));
        pictureContext.putImageData(pixels, 0, 0);
        draw();
        drawn = { start: lastStamp, end: stamp };
      }
    }
    lastStamp = stamp;
  }

  // Keys that belong to the page, not to the show: fullscreen, and modifiers alone (a PC's
  // keyboard buffer holds nothing for them either).
  var MODIFIERS = ['Alt', 'AltGraph', 'Control', 'Shift', 'Meta', 'CapsLock', 'NumLock',
                   'ScrollLock', 'OS', 'Fn'];
  // Keys that move between the page's controls, and the keys that work a control of the
  // transport that has the focus (a button, the seek bar): the page's too.
  var MOVING_KEYS = ['Tab'];
  var CONTROL_KEYS = [' ', 'Enter', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home',
                      'End', 'PageUp', 'PageDown'];

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      var request = stage.requestFullscreen || stage.webkitRequestFullscreen;
      if (!request) return;  // no fullscreen here (see attach)
      var result = request.call(stage);
      // A refusal (no user gesture, not allowed) leaves the page as it was.
      if (result && result.catch) result.catch(function () {});
    }
  }

  // The whole-number enlargement (x, y) of 320x200 that fits `width` x `height` device pixels:
  // the largest whose shape is within SHAPE_TOLERANCE of 4:3, or else the largest of the shapes
  // nearest to it (square pixels, 16:10, when the box holds three show pixels a side or less).
  function enlargement(width, height) {
    var maxX = Math.max(1, Math.floor(width / WIDTH));
    var maxY = Math.max(1, Math.floor(height / HEIGHT));
    var best = null;
    for (var y = 1; y <= maxY; ++y) {
      for (var x = 1; x <= maxX; ++x) {
        var error = Math.abs(Math.log(x / y / PIXEL_ASPECT));
        var fits = error <= Math.log(1 + SHAPE_TOLERANCE);
        var better = best === null ||
          (fits && !best.fits) ||
          (fits === best.fits && (fits ? x * y > best.x * best.y
                                       : error < best.error - 1e-9 ||
                                         (error < best.error + 1e-9 && x * y > best.x * best.y)));
        if (better) best = { x: x, y: y, error: error, fits: fits };
      }
    }
    return best;
  }

  // Sizes the canvas for the stage's box and draws the picture into it.
  function draw() {
    var ratio = window.devicePixelRatio || 1;
    var scale = enlargement(box.width, box.height);
    var width = WIDTH * scale.x, height = HEIGHT * scale.y;
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
      screenContext = screen.getContext('2d');
    }
    // Laid out at exactly its backing store, centred on whole device pixels: no enlargement or
    // shift by the browser on top.
    screen.style.width = width / ratio + 'px';
    screen.style.height = height / ratio + 'px';
    screen.style.left = Math.floor((box.width - width) / 2) / ratio + 'px';
    screen.style.top = Math.floor((box.height - height) / 2) / ratio + 'px';
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, 0, width, height);
  }

  // The stage's box in device pixels: its CSS size times the ratio. (The resize observer's
  // device-pixel box would say it directly, but Chromium gives CSS pixels there when it
  // emulates a ratio.)
  function measure() {
    var ratio = window.devicePixelRatio || 1;
    var rect = stage.getBoundingClientRect();
    box = { width: Math.round(rect.width * ratio), height: Math.round(rect.height * ratio) };
    draw();
  }

  function onKeyDown(event) {
    // Keys that work the pacing choice are the page's; so are those that move between the
    // controls, and those that work the transport's controls.
    if (event.target === pacingChoice || MOVING_KEYS.indexOf(event.key) >= 0) return;
    if (transport && transport.contains(event.target) && CONTROL_KEYS.indexOf(event.key) >= 0) {
      return;
    }
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (MODIFIERS.indexOf(event.key) >= 0 || event.repeat) return;
    pressed();
    // Keys taken by the show do not scroll the page; the browser keeps its own shortcuts.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
  }

  // A tap or click on the picture is a key press; the page's own controls are not.
  function onPointerDown(event) {
    if (event.button === 0 && (event.target === screen || event.target === stage)) pressed();
  }

  // A key for the show: it notices it at its next sync value. The page hears of it too
  // (Module.onShowKey): a paused show plays on, to notice it.
  function pressed() {
    keyWaiting = true;
    if (Module.onShowKey) Module.onShowKey();
  }

  function onFullscreenClick(event) {
    toggleFullscreen();
    event.currentTarget.blur();  // Enter or Space must not press it again
  }

  return {
    attach: function () {
      var elements = Module.pageElements;
      stage = elements.stage;
      screen = elements.screen;
      fullscreenButton = elements.fullscreen;
      pacingChoice = elements.pacing;
      transport = elements.transport || null;
      screenContext = screen.getContext('2d');
      picture = document.createElement('canvas');
      picture.width = WIDTH;
      picture.height = HEIGHT;
      pictureContext = picture.getContext('2d');
      pixels = pictureContext.createImageData(WIDTH, HEIGHT);
      document.addEventListener('keydown', onKeyDown);
      stage.addEventListener('pointerdown', onPointerDown);
      fullscreenButton.addEventListener('click', onFullscreenClick);
      if (!stage.requestFullscreen && !stage.webkitRequestFullscreen) {
        // Safari on an iPhone: no fullscreen for the page's elements.
        fullscreenButton.disabled = true;
        fullscreenButton.textContent = 'Fullscreen (not in this browser)';
      }
      // The stage's size changes with the layout, the window and fullscreen; the ratio with
      // the browser's zoom and a move to another screen, which fire a resize too.
      if (window.ResizeObserver) {
        observer = new ResizeObserver(measure);
        observer.observe(stage);
      }
      window.addEventListener('resize', measure);
      measure();
      animating = true;
      requestAnimationFrame(onAnimationFrame);
    },
    detach: function () {
      // The program has ended, in text mode (its text is in the page's text panel): the canvas
      // goes black at once, as the display did, rather than keep the last refresh drawn; unless
      // the page stopped it to start another show in its place.
      animating = false;
      if (!keepPicture) {
        pictureContext.fillStyle = '#000';
        pictureContext.fillRect(0, 0, WIDTH, HEIGHT);
        draw();
      }
      document.removeEventListener('keydown', onKeyDown);
      if (stage) stage.removeEventListener('pointerdown', onPointerDown);
      if (fullscreenButton) fullscreenButton.removeEventListener('click', onFullscreenClick);
      if (observer) observer.disconnect();
      window.removeEventListener('resize', measure);
      observer = null;
    },
    keyWaiting: function () { return keyWaiting; },
    // The transport (the program's clock, platform::WebMachine): pause, a step of one retrace
    // period while paused (stepSamples: the song's samples the next one moves over), play.
    // After play the refresh that spans the pause is not drawn: the next one is the first
    // after it.
    pause: function () { Module._greytide_web_pause(); },
    stepSamples: function () { return Module._greytide_web_step_samples(); },
    step: function () { Module._greytide_web_step(); },
    play: function () {
      Module._greytide_web_play();
      lastStamp = null;
    },
    // The song's time the show stands at, in seconds (-1 while running ahead), and the retrace
    // period of the page's clock.
    songSeconds: function () { return Module._greytide_web_song_seconds(); },
    retrace: function () { return Module._greytide_web_retrace(); },
    // Asks the program to end at its next wait, which comes within a few milliseconds (a quarter
    // of a second while it runs ahead), with the canvas left as it is: the page starts another
    // show in its place. The animation frames stop drawing at once.
    stop: function () {
      stopAsked = true;
      keepPicture = true;
      animating = false;
    },
    stopAsked: function () { return stopAsked; },
    // The refresh whose picture the canvas shows (for the page's tests), or null.
    drawnRefresh: function () { return drawn; },
    // The pictures the canvas mixes (for the page's tests): [{ share (0.16 fixed point), rgb
    // (320x200, a copy) }].
    drawnParts: function () {
      var parts = [];
      for (var i = 0; i < Module._greytide_web_shown_count(); ++i) {
        var at = Module._greytide_web_shown_picture(i);
        parts.push({ share: Module._greytide_web_shown_share(i) >>> 0,
                     rgb: HEAPU8.slice(at, at + WIDTH * HEIGHT * 3) });
      }
      return parts;
    }
  };
})();

// The sound output. The page makes the context (44100 Hz) and the worklet node that mixes the
// song (web/page/mixer-worklet.js, the compiled mixer already handed to it) on the click that
// starts the show, since browsers start sound only after one, and gives them as
// Module.audioContext and Module.audioNode.
//
// The frame being heard is read from the first of three clocks that behaves as a clock should:
// the context's output timestamp (its position at a moment of the page's clock), then the
// context's current time less its latency, then the page's own clock carried on from the
// worklet's last report. A browser's clock is taken only while it agrees with what the worklet
// has mixed (no frame is heard before it is mixed, nor more than MAX_LATENCY_MS after), never
// goes back, and advances at the context's rate against the page's clock: WebKit's output
// timestamps are on a clock of their own that runs about twice as fast as the page's.
//
// The transport pauses the song with the show: the worklet plays silence and the song stands
// (its `first` moves on with each quantum paused), the frame heard is held where it stood, a
// step moves it on by the step's samples (the worklet mixes them muted, their events sent), and
// after play it is read from the clocks again once the worklet says it plays again.
//
// An output that does not run never holds the show up: one not heard within START_MS of its
// start, one whose context stops running (suspended, closed, or Safari's "interrupted": a call,
// the page sent to the background), and a worklet that fails or falls silent are lost, with one
// line on the text panel, and the program plays on without sound on its own clock.
Module.webAudio = (function () {
  var RATE = 44100;
  var QUANTUM = 128;        // frames the worklet mixes at a time
  var EVENT_FIELDS = 6;
  var START_MS = 2000;
  // The worklet reports every 23 ms; one that sends nothing for SILENT_MS while the context
  // runs has stopped. Time in which the page's own thread was held (the watchdog's timer came
  // late) counts as nothing: messages could not arrive then.
  var SILENT_MS = 1000;
  var WATCH_MS = 250;
  // The longest output latency believed (a Bluetooth headset reports some 250 ms).
  var MAX_LATENCY_MS = 1000;
  // How far a clock may read past the worklet's last report carried on by the page's clock:
  // the report arrives late when the page's thread was busy.
  var AHEAD_MS = 250;
  // A clock's rate against the page's clock is measured over at least RATE_WINDOW_MS; it must
  // be within RATE_TOLERANCE of the context's, give or take one step of a clock that moves in
  // steps (STEP_MS: Firefox moves its current time a block at a time).
  var RATE_WINDOW_MS = 300;
  var RATE_TOLERANCE = 0.05;
  var STEP_MS = 25;
  // The page's own clock when every clock of the context misbehaves: `lastReport` carried on.
  var CLOCKS = ['output timestamp', 'context time', 'page clock'];

  var events = [];          // numbers of events not yet taken, EVENT_FIELDS each
  var taken = 0;            // of `events`, numbers already taken
  var mixed = 0;            // frames the worklet has mixed, as last reported
  var first = null;         // context frame at which the output's frame 0 sounds
  var startFrame = 0;       // the song's frame that the output starts with (a late start)
  var report = { short: 0, skips: 0 };
  var lastReport = null;    // { frame: context frame the worklet had mixed to, ms: page clock }
  var clocks = [];          // per clock of CLOCKS: { last, mark: { ms, frame }, steady }
  var clockUsed = -1;       // the index in CLOCKS of the clock read last
  var lostReason = null;
  var startMs = 0;          // performance.now() at resume
  var heardOnce = false;
  var ran = false;          // the context has run since resume
  var lastMessage = 0;      // performance.now() of the worklet's last message, or of the start
  var lastWatch = 0;
  var watchdog = null;
  var held = null;          // while paused, and after play until the worklet plays again: the
                            // output's frame heard, held
  var playAsked = false;    // play was asked for while held
  var stepsAsked = 0;       // steps posted to the worklet
  var stepsDone = [];       // per step not yet taken by the worklet: what to call when it is

  function context() { return Module.audioContext || null; }
  function node() { return Module.audioNode || null; }

  function lose(reason) {
    if (lostReason !== null) return;
    lostReason = reason;
    // Steps under way go on without the worklet.
    stepsDone.splice(0).forEach(function (done) { done(); });
    Module.printErr('Sound stopped (' + reason + '): the show goes on without sound.');
  }

  // The output's health, at every watch and every reading of the clock.
  function check(now) {
    var c = context();
    if (lostReason !== null || c === null || watchdog === null) return;
    if (c.state === 'running') ran = true;
    else if (ran) lose('the sound output is ' + c.state);
    // Time paused before the output was first heard does not count.
    if (!heardOnce && held === null && now - startMs > START_MS) {
      lose('the sound output did not start within ' + START_MS / 1000 + ' s');
    }
  }

  function watch() {
    var now = performance.now();
    var c = context();
    if (now - lastWatch > 2 * WATCH_MS || c === null || c.state !== 'running') {
      lastMessage = Math.max(lastMessage, now);
    }
    lastWatch = now;
    if (now - lastMessage > SILENT_MS) lose('the sound worklet stopped sending');
    check(now);
  }

  function receive(message) {
    lastMessage = performance.now();
    if (message.error) {
      lose(message.error);
      return;
    }
    lastReport = { frame: message.frame, ms: lastMessage };
    if (message.first >= 0) first = message.first;
    if (playAsked && !message.paused) {
      held = null;
      playAsked = false;
    }
    while (stepsDone.length > 0 && message.steps > stepsAsked - stepsDone.length) {
      stepsDone.shift()();
    }
    for (var i = 0; i < message.events.length; ++i) events.push(message.events[i]);
    mixed = message.mixed;
    report = { short: message.short, skips: message.skips };
  }

  // The context frame being heard by clock `which` at the page's time `now`, or NaN when it has
  // none.
  function reading(which, c, now) {
    if (which === 0) {
      if (!c.getOutputTimestamp) return NaN;
      var stamp = c.getOutputTimestamp();
      // A stamp of a moment not yet come, or long gone, is on no clock of the page's.
      if (!(stamp.performanceTime > 0) || stamp.performanceTime > now + 1 ||
          stamp.performanceTime < now - MAX_LATENCY_MS) return NaN;
      return (stamp.contextTime + (now - stamp.performanceTime) / 1000) * RATE;
    }
    if (which === 1) return (c.currentTime - (c.outputLatency || c.baseLatency || 0)) * RATE;
    return lastReport.frame + (now - lastReport.ms) * RATE / 1000 - QUANTUM -
      Math.round((c.baseLatency || 0) * RATE);
  }

  // Whether clock `which`, reading `frame` at `now`, behaves as a clock: within what the
  // worklet has mixed, never back, and at the context's rate over the last window.
  function steady(which, frame, now) {
    var clock = clocks[which];
    var mixedTo = lastReport.frame + (now - lastReport.ms) * RATE / 1000;
    var ok = isFinite(frame) && frame <= mixedTo + AHEAD_MS * RATE / 1000 &&
      frame >= mixedTo - MAX_LATENCY_MS * RATE / 1000 &&
      (clock.last === null || frame >= clock.last - STEP_MS * RATE / 1000);
    if (!ok) {
      clock.mark = null;
      clock.steady = false;
    } else if (clock.mark === null) {
      clock.mark = { ms: now, frame: frame };
    } else if (now - clock.mark.ms >= RATE_WINDOW_MS) {
      var expected = (now - clock.mark.ms) * RATE / 1000;
      clock.steady = Math.abs(frame - clock.mark.frame - expected) <=
        expected * RATE_TOLERANCE + STEP_MS * RATE / 1000;
      clock.mark = { ms: now, frame: frame };
    }
    clock.last = isFinite(frame) ? frame : clock.last;
    // A clock is believed from its first sane reading until a window shows its rate wrong.
    return ok && clock.steady;
  }

  return {
    available: function () {
      var c = context();
      return c !== null && node() !== null && c.sampleRate === RATE;
    },
    open: function () {
      if (!this.available()) return false;
      events = [];
      taken = 0;
      mixed = 0;
      first = null;
      startFrame = 0;
      lastReport = null;
      clocks = CLOCKS.map(function () { return { last: null, mark: null, steady: true }; });
      clockUsed = -1;
      lostReason = null;
      heardOnce = false;
      ran = false;
      node().port.onmessage = function (event) { receive(event.data); };
      node().onprocessorerror = function () { lose('the sound worklet failed'); };
      return true;
    },
    giveModule: function (bytes) {
      node().port.postMessage({ file: bytes }, [bytes.buffer]);
    },
    startAt: function (frame) { startFrame = frame; },
    resume: function () {
      node().connect(context().destination);
      node().port.postMessage({ start: true, at: startFrame });
      if (context().state !== 'running') {
        // Some browsers never settle this without a sound device: the start watch covers it.
        var resumed = context().resume();
        if (resumed && resumed.catch) resumed.catch(function () {});
      }
      startMs = lastMessage = lastWatch = performance.now();
      watchdog = setInterval(watch, WATCH_MS);
    },
    // Whether the sound has stopped for good (the program then plays on without it).
    lost: function () {
      check(performance.now());
      return lostReason !== null;
    },
    // Copies the oldest event not yet taken into `to` (EVENT_FIELDS numbers); false when none.
    takeEvent: function (to) {
      if (taken === events.length) return false;
      to.set(events.slice(taken, taken + EVENT_FIELDS));
      taken += EVENT_FIELDS;
      if (taken === events.length) {
        events = [];
        taken = 0;
      }
      return true;
    },
    // Frames mixed from the output's start on.
    mixedFrames: function () { return mixed; },
    // The transport: the song stands (the frame heard held where it is), moves on by `samples`
    // (a step while paused), goes on.
    pause: function () {
      if (node() === null) return;
      if (held === null) held = Math.max(this.heardFrame(), -1);
      playAsked = false;
      node().port.postMessage({ pause: true });
    },
    // `done` is called once the worklet has mixed the step's samples and sent their events (at
    // once without sound): the show's clock may then move on, every song event of the step in
    // hand.
    step: function (samples, done) {
      if (node() === null || held === null || lostReason !== null) {
        done();
        return;
      }
      held += samples;
      ++stepsAsked;
      stepsDone.push(done);
      node().port.postMessage({ step: samples });
    },
    play: function () {
      if (node() === null || held === null) return;
      if (!heardOnce) startMs = performance.now();
      playAsked = true;
      node().port.postMessage({ resume: true });
    },
    // The output's frame being heard now (its frame 0 is the song's startFrame); -1 before.
    heardFrame: function () {
      if (held !== null) return held;
      var c = context();
      if (first === null || c === null || lastReport === null) return -1;
      var now = performance.now();
      var frame = NaN;
      for (var which = 0; which < CLOCKS.length; ++which) {
        var read = reading(which, c, now);
        if (steady(which, read, now) || which === CLOCKS.length - 1) {
          frame = read;
          clockUsed = which;
          break;
        }
      }
      var heard = Math.floor(frame - first);
      if (heard >= 0) heardOnce = true;
      return heard;
    },
    // The song's frame being heard (the output's frame heard from startFrame on), -1 before
    // (for the page's tests: the sound against the show's clock).
    songFrameHeard: function () {
      var heard = this.heardFrame();
      return heard < 0 ? -1 : startFrame + heard;
    },
    // The clock the last reading came from (for the page's tests).
    clock: function () { return clockUsed < 0 ? null : CLOCKS[clockUsed]; },
    // What the worklet holds (one quantum) and what the context reports, in frames.
    latencyFrames: function () {
      var c = context();
      if (c === null) return 0;
      return QUANTUM + Math.round(((c.baseLatency || 0) + (c.outputLatency || 0)) * RATE);
    },
    // Quanta in which the worklet ran out of mixed sound, and quanta the audio thread skipped.
    gaps: function () { return report; },
    close: function () {
      var n = node(), c = context();
      if (watchdog !== null) clearInterval(watchdog);
      watchdog = null;
      if (n) {
        n.port.onmessage = null;
        n.onprocessorerror = null;
        n.disconnect();
      }
      // A seek keeps the context for the next show's worklet node.
      if (c && c.state !== 'closed' && !Module.keepAudioContext) {
        var closed = c.close();
        if (closed && closed.catch) closed.catch(function () {});
      }
      Module.audioNode = null;
      Module.audioContext = null;
    }
  };
})();
