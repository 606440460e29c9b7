// The page around the program: the start screen (in place of the sound set-up dialog: browsers
// start sound only after a click), the text panel that shows the text screen, the sound's
// context and worklet, the transport (pause, a frame step, the seek bar with the scenes marked)
// and the loading. The program's machine is platform/web_machine.js; the program itself is
// greytide.js, one fresh instance a run (createGreytide), so that Play again starts it anew,
// and so does a seek: the show is started again at the time chosen, running ahead to it as a
// link to a moment does (exactly the whole run's frames from there on).
(function () {
  var RATE = 44100;
  var text = document.getElementById('text');
  var start = document.getElementById('start');
  var status = document.getElementById('status');
  var play = document.getElementById('play');
  var playSilent = document.getElementById('play-silent');
  var buttons = [play, playSilent];
  var note = document.getElementById('note');
  var transport = document.getElementById('transport');
  var seekBar = document.getElementById('seek');
  var pauseButton = document.getElementById('pause');
  var stepButton = document.getElementById('step');
  var sceneChoice = document.getElementById('scene');
  var timeText = document.getElementById('time');
  var marks = document.getElementById('marks');
  // What the program's machine draws on and listens to (platform/web_machine.js).
  var elements = {
    stage: document.getElementById('stage'),
    screen: document.getElementById('screen'),
    fullscreen: document.getElementById('fullscreen'),
    pacing: document.getElementById('pacing'),
    transport: transport,
  };
  var program = null;  // the instance that the next run takes, once loaded
  var loading = null;  // the promise of `program` while it loads
  var running = null;  // the instance running the show
  // The instance running the show (for the page's tests and figures: its sound's gaps and
  // latency), null before the first click.
  window.greytide = { running: null };
  // This run's sound output, kept across seeks: { context } (each show gets a worklet node of
  // its own on it); null without sound.
  var sound = null;
  var paused = false;
  var seekArgs = null;  // the program's arguments of a seek waiting for an instance
  var seekTimer = null;
  var dragging = false;  // the seek bar is being moved
  var scenes = null;     // scenes.json: { end, scenes: [{ number, name, start }] }
  // The compiled mixer of the worklet (greytide-mixer.wasm), fetched once, while the page loads.
  var mixer = null;

  function write(line) {
    text.textContent += line + '\n';
  }

  // The program ends with std::exit, which emscripten carries out by throwing: that is the end
  // of the show, not an error of the page.
  function isExit(error) {
    return error !== null && typeof error === 'object' && error.name === 'ExitStatus';
  }
  window.addEventListener('error', function (event) {
    if (isExit(event.error)) event.preventDefault();
  });
  window.addEventListener('unhandledrejection', function (event) {
    if (isExit(event.reason)) event.preventDefault();
  });

  function compileMixer() {
    if (mixer === null) {
      mixer = fetch('greytide-mixer.wasm')
        .then(function (response) {
          if (!response.ok) throw new Error('greytide-mixer.wasm: ' + response.status);
          return response.arrayBuffer();
        })
        .then(function (bytes) { return WebAssembly.compile(bytes); });
    }
    return mixer;
  }

  // The sound output: a context at 44100 Hz made on the click (browsers start sound only after
  // one) and the worklet node with the mixer handed to it. Resolves to { context, node }, or to
  // null after one line saying why the show plays without sound.
  function makeSound() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      write('The browser has no audio worklet: playing without sound.');
      return Promise.resolve(null);
    }
    var context;
    try {
      context = new Context({ sampleRate: RATE, latencyHint: 'interactive' });
    } catch (error) {
      write('The browser gives no sound output at 44100 Hz: playing without sound.');
      return Promise.resolve(null);
    }
    return Promise.all([context.audioWorklet.addModule('mixer-worklet.js'), compileMixer()])
      .then(function (results) {
        return { context: context, module: results[1] };
      })
      .catch(function (error) {
        context.close();
        write('The sound worklet cannot start (' + error.message + '): playing without sound.');
        return null;
      });
  }

  // A worklet node of its own for each show, on the run's context, the mixer handed to it.
  function makeNode(output) {
    var node = new AudioWorkletNode(output.context, 'greytide-mixer', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    node.port.postMessage({ module: output.module });
    return node;
  }

  // A link to a moment of the show: #t=1:47 (or #t=1:47.250, #t=107.5) and #scene=9 (1 to 11)
  // start it there after Play, running ahead to it first. Anything else in the fragment plays
  // the whole show; a time past the show's end gets the program's own one line.
  function startArguments() {
    var at = /^#t=((?:[0-9]+:)?[0-9]+(?:\.[0-9]+)?)$/.exec(window.location.hash);
    if (at) return ['--from', at[1]];
    var scene = /^#scene=(1[01]|[1-9])$/.exec(window.location.hash);
    if (scene) return ['--scene', scene[1]];
    return [];
  }

  // The note over the picture while the show runs ahead to a later start; '' takes it away.
  function showNote(message) {
    note.textContent = message;
    note.hidden = !message;
  }

  function setButtons(enabled) {
    buttons.forEach(function (button) { button.disabled = !enabled; });
  }

  // Loads a fresh instance of the program, unless one is loaded or loading; the start screen's
  // buttons wait for it.
  function load() {
    if (program !== null) return Promise.resolve(program);
    if (loading !== null) return loading;
    var instance = {
      // The text screen: standard output and standard error, line by line; nothing from a show
      // that a seek replaced.
      print: function (line) { if (!instance.replaced) write(line); },
      printErr: function (line) { if (!instance.replaced) write(line); },
      setStatus: function (message) {
        if (message) status.textContent = message;
      },
      showNote: showNote,
      pageElements: elements,
      // A key for the show while paused: it plays on, and notices the key at its next sync.
      onShowKey: function () { if (paused) setPaused(false); },
      onExit: function (code) { ended(instance, code); }
    };
    loading = createGreytide(instance).then(function (loaded) {
      program = loaded;
      loading = null;
      if (running === null && seekArgs === null) {
        status.textContent = 'Greytide';
        setButtons(true);
        play.focus();
      }
      if (document.body.dataset.state === 'loading') document.body.dataset.state = 'ready';
      return loaded;
    });
    return loading;
  }

  // The loaded instance, taken for a show; the next one loads meanwhile.
  function take() {
    return load().then(function (loaded) {
      program = null;
      return loaded;
    });
  }

  // The next instance loads this long after a show starts, so as not to hold up its start: a
  // seek or Play again then takes it at once.
  var PRELOAD_DELAY_MS = 3000;

  // The song's frame that a late start at `args` certainly lies past, or 0: a second before the
  // time (or the scene's start by the build's reading of the song). The worklet mixes the song
  // muted up to there while the show runs ahead, so that the sound starts soon after the
  // picture.
  var AHEAD_MARGIN_S = 1;
  function songAhead(args) {
    var seconds = 0;
    if (args[0] === '--from') {
      // 107.5 or 1:47.5
      seconds = args[1].split(':').reduce(function (sum, part) { return sum * 60 + Number(part); }, 0);
    }
    if (args[0] === '--scene' && scenes !== null) seconds = scenes.scenes[Number(args[1]) - 1].start;
    return seconds > AHEAD_MARGIN_S ? Math.floor((seconds - AHEAD_MARGIN_S) * RATE) : 0;
  }

  // Starts the show on `instance` with the program's arguments `args`, on this run's sound.
  function startShow(instance, args) {
    if (sound) {
      instance.audioContext = sound.context;
      instance.audioNode = makeNode(sound);
      var ahead = songAhead(args);
      if (ahead > 0) instance.audioNode.port.postMessage({ ahead: ahead });
    }
    running = instance;
    window.greytide.running = instance;
    stepping = false;
    instance.callMain(args);
    // The machine exists from the program's first wait on: a paused run stays paused, and the
    // show stands at its start point once running ahead is done.
    if (paused && running === instance) {
      instance.webMachine.pause();
      instance.webAudio.pause();
    }
    showTransport();
    setTimeout(load, PRELOAD_DELAY_MS);
  }

  function run(withSound) {
    if (program === null) return;
    setButtons(false);
    text.textContent = '';
    setPaused(false);
    (withSound ? makeSound() : Promise.resolve(null)).then(function (output) {
      sound = output;
      start.hidden = true;
      document.body.dataset.state = 'playing';
      delete document.body.dataset.status;
      var args = startArguments();
      if (args.length > 0) {
        showNote('Running ahead to ' + (args[0] === '--from' ? args[1] : 'scene ' + args[1]));
      }
      take().then(function (instance) { startShow(instance, args); });
    });
  }

  // Ends the running show at once and starts it again with `args` (--from TIME or --scene N),
  // on the same sound output; `label` says where to, over the picture, while it runs ahead.
  // Seeks that come while one waits for its instance replace its arguments.
  function seek(args, label) {
    if (running === null && seekArgs === null) return;
    var waiting = seekArgs !== null;
    seekArgs = args;
    text.textContent = '';  // the next show's sound-card line, as a fresh run's
    showNote('Moving to ' + label);
    var old = running;
    if (old !== null) {
      running = null;
      window.greytide.running = null;
      old.replaced = true;
      old.keepAudioContext = true;
      old.webMachine.stop();
      old.webAudio.close();
    }
    if (waiting) return;
    take().then(function (instance) {
      var chosen = seekArgs;
      seekArgs = null;
      dragging = false;
      startShow(instance, chosen);
    });
  }

  // The show has ended: the machine lets the page go, and the start screen offers it again. A
  // show that a seek replaced only lets go.
  function ended(instance, code) {
    instance.webMachine.detach();
    if (instance.replaced) return;
    showNote('');
    instance.webAudio.close();
    running = null;
    sound = null;
    paused = false;
    transport.hidden = true;
    document.body.dataset.state = 'ended';
    document.body.dataset.status = String(code);
    play.textContent = 'Play again';
    playSilent.textContent = 'Play again without sound';
    start.hidden = false;
    if (program !== null) {
      setButtons(true);
      play.focus();
    } else {
      load();
    }
  }

  // The transport. Pause holds the show's clock and its song together; a step moves both on by
  // one retrace period (1/70.086 s), the song muted; play lets both go on from there.
  function setPaused(on) {
    paused = on;
    if (running !== null) {
      if (on) {
        running.webMachine.pause();
        running.webAudio.pause();
      } else {
        running.webMachine.play();
        running.webAudio.play();
      }
    }
    pauseButton.textContent = on ? 'Play' : 'Pause';
    showTransport();
  }

  // The song moves first: the clock moves on once the worklet has mixed the step and sent its
  // events. A press while a step is under way is let go.
  var stepping = false;
  function stepFrame() {
    var show = running;
    if (!paused || show === null || stepping || show.webMachine.songSeconds() < 0) return;
    stepping = true;
    show.webAudio.step(show.webMachine.stepSamples(), function () {
      stepping = false;
      if (show === running && paused) show.webMachine.step();
      showTransport();
    });
  }

  // m:ss.cc
  function clock(seconds) {
    var whole = Math.floor(seconds);
    var hundredths = Math.floor((seconds - whole) * 100);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0') + '.' +
      String(hundredths).padStart(2, '0');
  }

  // A scene's name as the page shows it: "window", "sphere 1".
  function sceneName(scene) {
    return scene.name.replace(/_scene/, '').replace(/_/g, ' ');
  }

  // The transport as the show stands: the bar and the time where the song is (while the bar is
  // moved, where it points), the scene under way, Step only while paused on the page's machine.
  function showTransport() {
    transport.hidden = running === null && seekArgs === null;
    var seconds = running === null ? -1 : running.webMachine.songSeconds();
    stepButton.disabled = !paused || seconds < 0;
    if (dragging || seekArgs !== null || seconds < 0) {
      timeText.value = clock(Number(seekBar.value));
      return;
    }
    seekBar.value = String(seconds);
    seekBar.setAttribute('aria-valuetext', clock(seconds));
    timeText.value = clock(seconds) + (paused ? ' (paused)' : '');
    if (scenes !== null && document.activeElement !== sceneChoice) {
      var under = scenes.scenes.filter(function (s) { return s.start <= seconds; }).pop();
      if (under) sceneChoice.value = String(under.number);
    }
  }

  function followShow() {
    if (running !== null) showTransport();
    requestAnimationFrame(followShow);
  }

  // A seek a moment after the last change (keys on the bar or the scene choice change it once
  // a press).
  var SEEK_DELAY_MS = 250;
  function seekSoon(args, label) {
    clearTimeout(seekTimer);
    seekTimer = setTimeout(function () { seek(args, label); }, SEEK_DELAY_MS);
  }

  function seekToBar() {
    var seconds = Number(seekBar.value);
    seekSoon(['--from', seconds.toFixed(3)], clock(seconds));
  }

  // At once from a mark; a moment after the last change from the scene choice.
  function seekToScene(number, soon) {
    var scene = scenes.scenes[number - 1];
    var args = ['--scene', String(number)];
    var label = 'scene ' + number + ' (' + sceneName(scene) + ')';
    seekBar.value = String(scene.start);
    dragging = true;
    if (soon) {
      seekSoon(args, label);
    } else {
      clearTimeout(seekTimer);
      seek(args, label);
    }
  }

  // The scenes from scenes.json (the build's reading of the song): the bar's length, a mark
  // above it at each scene's start, and the scene choice.
  function showScenes(list) {
    scenes = list;
    seekBar.max = String(list.end);
    list.scenes.forEach(function (scene) {
      var label = 'Scene ' + scene.number + ', ' + sceneName(scene) + ', at ' + clock(scene.start);
      var mark = document.createElement('button');
      mark.type = 'button';
      mark.textContent = String(scene.number);
      mark.title = label;
      mark.setAttribute('aria-label', label);
      mark.tabIndex = -1;  // the scene choice is the way by keyboard
      // Over the thumb's centre at that time: the thumb (16 px) travels the bar less its width.
      mark.style.left = 'calc(8px + (100% - 16px) * ' + scene.start / list.end + ')';
      mark.addEventListener('click', function () { seekToScene(scene.number, false); });
      marks.appendChild(mark);
      var option = document.createElement('option');
      option.value = String(scene.number);
      option.textContent = scene.number + ' ' + sceneName(scene);
      sceneChoice.appendChild(option);
    });
  }

  pauseButton.addEventListener('click', function () { setPaused(!paused); });
  stepButton.addEventListener('click', stepFrame);
  seekBar.addEventListener('input', function () {
    dragging = true;
    timeText.value = clock(Number(seekBar.value));
  });
  seekBar.addEventListener('change', seekToBar);
  sceneChoice.addEventListener('change', function () {
    seekToScene(Number(sceneChoice.value), true);
  });
  fetch('scenes.json')
    .then(function (response) {
      if (!response.ok) throw new Error('scenes.json: ' + response.status);
      return response.json();
    })
    .then(showScenes)
    .catch(function (error) {
      // The show plays; there is nothing to seek along.
      seekBar.disabled = true;
      sceneChoice.disabled = true;
      write('No seek bar: ' + error.message);
    });
  requestAnimationFrame(followShow);

  // The pacing choice (read by the machine at every animation frame), kept for the next visit.
  var PACING_KEY = 'greytide-pacing';
  var pacing = document.getElementById('pacing');
  try {
    var kept = window.localStorage.getItem(PACING_KEY);
    if (kept && pacing.querySelector('option[value="' + kept + '"]')) pacing.value = kept;
  } catch (error) {
    // No storage (a private window may refuse it): the choice lasts for this visit.
  }
  pacing.addEventListener('change', function () {
    try {
      window.localStorage.setItem(PACING_KEY, pacing.value);
    } catch (error) {
      // As above.
    }
    pacing.blur();  // keys go to the show again
  });

  play.addEventListener('click', function () { run(true); });
  playSilent.addEventListener('click', function () { run(false); });
  document.body.dataset.state = 'loading';
  if (window.WebAssembly) compileMixer().catch(function () {});
  load();

  // Kept for a visit without the network (sw.js).
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      write('Offline play is off: ' + error.message);
    });
  }
})();
