// The browser side of the web machine (platform/web_machine.cpp) and of the web sound output
// (platform/web_audio.cpp), put in front of the generated module code (--pre-js).
//
// The page provides: #stage (the box that goes fullscreen), #screen (the canvas inside it) and
// #fullscreen (a button). The machine shows each picture on an offscreen 320x200 canvas, copies
// it at the largest whole-number enlargement that the box holds (nearest neighbour: sharp
// pixels), and the box scales that smoothly to its own 4:3 size: the desktop window's look.

Module.webMachine = (function () {
  var WIDTH = 320, HEIGHT = 200, MAX_PRESCALE = 8;
  var picture = null;      // offscreen 320x200 canvas holding the last picture
  var pictureContext = null;
  var pixels = null;       // ImageData of 320x200
  var screen = null;       // the visible canvas
  var screenContext = null;
  var stage = null;
  var keyWaiting = false;

  // Keys that belong to the page, not to the show: fullscreen, and modifiers alone (a PC's
  // keyboard buffer holds nothing for them either).
  var MODIFIERS = ['Alt', 'AltGraph', 'Control', 'Shift', 'Meta', 'CapsLock', 'NumLock',
                   'ScrollLock', 'OS', 'Fn'];

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      var request = stage.requestFullscreen || stage.webkitRequestFullscreen;
      var result = request.call(stage);
      // A refusal (no user gesture, not allowed) leaves the page as it was.
      if (result && result.catch) result.catch(function () {});
    }
  }

  function draw() {
    var box = screen.getBoundingClientRect();
    var height = Math.round(box.height * (window.devicePixelRatio || 1));
    var prescale = Math.max(1, Math.min(MAX_PRESCALE, Math.floor(height / HEIGHT)));
    if (screen.width !== WIDTH * prescale) {
      screen.width = WIDTH * prescale;
      screen.height = HEIGHT * prescale;
      screenContext = screen.getContext('2d');
    }
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
  }

  function onKeyDown(event) {
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (MODIFIERS.indexOf(event.key) >= 0 || event.repeat) return;
    keyWaiting = true;
    // Keys taken by the show do not scroll the page; the browser keeps its own shortcuts.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
  }

  return {
    attach: function () {
      stage = document.getElementById('stage');
      screen = document.getElementById('screen');
      screenContext = screen.getContext('2d');
      picture = document.createElement('canvas');
      picture.width = WIDTH;
      picture.height = HEIGHT;
      pictureContext = picture.getContext('2d');
      pixels = pictureContext.createImageData(WIDTH, HEIGHT);
      document.addEventListener('keydown', onKeyDown);
      document.getElementById('fullscreen').addEventListener('click', function (event) {
        toggleFullscreen();
        event.currentTarget.blur();  // Enter or Space must not press it again
      });
      window.addEventListener('resize', draw);
      document.addEventListener('fullscreenchange', draw);
    },
    // `rgba`: 320x200 pixels of red, green, blue, alpha in the module's memory.
    show: function (rgba) {
      pixels.data.set(HEAPU8.subarray(rgba, rgba + WIDTH * HEIGHT * 4));
      pictureContext.putImageData(pixels, 0, 0);
      draw();
    },
    keyWaiting: function () { return keyWaiting; }
  };
})();

// The sound output. The page makes the context (Module.audioContext, 44100 Hz) on the click that
// starts the show, since browsers start sound only after one.
Module.webAudio = (function () {
  var RATE = 44100;
  var node = null;
  var frames = 0;           // frames a buffer
  var buffer = 0;           // the device buffer in the module's memory (left, right interleaved)
  var firstTime = null;     // context time at which frame 0 sounds

  function context() { return Module.audioContext || null; }

  function onAudioProcess(event) {
    if (firstTime === null) firstTime = event.playbackTime;
    Module._greytide_web_audio_render();
    // A fresh view each time: the module's memory may have grown and moved.
    var samples = new Int16Array(HEAP16.buffer, buffer, 2 * frames);
    var left = event.outputBuffer.getChannelData(0);
    var right = event.outputBuffer.getChannelData(1);
    for (var i = 0; i < frames; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
  }

  return {
    available: function () {
      var c = context();
      return c !== null && c.sampleRate === RATE;
    },
    open: function (address, count) {
      if (!this.available()) return false;
      frames = count;
      buffer = address;
      node = context().createScriptProcessor(count, 0, 2);
      node.onaudioprocess = onAudioProcess;
      firstTime = null;
      return true;
    },
    resume: function () {
      node.connect(context().destination);
      if (context().state !== 'running') context().resume();
    },
    // The frame being heard now, counted from the first frame rendered; -1 before that.
    heardFrame: function () {
      var c = context();
      if (firstTime === null || c === null) return -1;
      var now = c.currentTime - (c.outputLatency || c.baseLatency || 0);
      if (c.getOutputTimestamp) {
        var stamp = c.getOutputTimestamp();
        // The output's position at a moment of the page's clock, carried on to now; a stamp of
        // 0 means the output has not started yet.
        if (stamp.performanceTime > 0) {
          now = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        }
      }
      return Math.floor((now - firstTime) * RATE);
    },
    latencyFrames: function () {
      var c = context();
      return frames + Math.round(((c && (c.outputLatency || c.baseLatency)) || 0) * RATE);
    },
    close: function () {
      if (node) {
        node.onaudioprocess = null;
        node.disconnect();
        node = null;
      }
      if (context()) context().close();
      Module.audioContext = null;
    }
  };
})();
