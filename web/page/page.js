// The page around the program: the start screen (in place of the sound set-up dialog: browsers
// start sound only after a click), the text panel that shows the text screen, the sound's
// context and worklet, and the loading. The program's machine is platform/web_machine.js; the
// program itself is greytide.js, one fresh instance a run (createGreytide), so that Play again
// starts it anew.
(function () {
  var RATE = 44100;
  var text = document.getElementById('text');
  var start = document.getElementById('start');
  var status = document.getElementById('status');
  var play = document.getElementById('play');
  var playSilent = document.getElementById('play-silent');
  var buttons = [play, playSilent];
  var note = document.getElementById('note');
  // What the program's machine draws on and listens to (platform/web_machine.js).
  var elements = {
    stage: document.getElementById('stage'),
    screen: document.getElementById('screen'),
    fullscreen: document.getElementById('fullscreen'),
    pacing: document.getElementById('pacing'),
  };
  var program = null;  // the instance that the next click runs, once loaded
  // The instance running the show (for the page's tests and figures: its sound's gaps and
  // latency), null before the first click.
  window.greytide = { running: null };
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
        var node = new AudioWorkletNode(context, 'greytide-mixer', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        node.port.postMessage({ module: results[1] });
        return { context: context, node: node };
      })
      .catch(function (error) {
        context.close();
        write('The sound worklet cannot start (' + error.message + '): playing without sound.');
        return null;
      });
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

  // Loads a fresh instance of the program; the buttons wait for it.
  function load() {
    setButtons(false);
    program = null;
    var instance = {
      // The text screen: standard output and standard error, line by line.
      print: write,
      printErr: write,
      setStatus: function (message) {
        if (message) status.textContent = message;
      },
      showNote: showNote,
      pageElements: elements,
      onExit: function (code) { ended(instance, code); }
    };
    createGreytide(instance).then(function (loaded) {
      program = loaded;
      status.textContent = 'Greytide';
      setButtons(true);
      play.focus();
      if (document.body.dataset.state === 'loading') document.body.dataset.state = 'ready';
    });
  }

  function run(withSound) {
    if (program === null) return;
    var instance = program;
    program = null;
    setButtons(false);
    text.textContent = '';
    (withSound ? makeSound() : Promise.resolve(null)).then(function (sound) {
      if (sound) {
        instance.audioContext = sound.context;
        instance.audioNode = sound.node;
      }
      start.hidden = true;
      window.greytide.running = instance;
      document.body.dataset.state = 'playing';
      delete document.body.dataset.status;
      var args = startArguments();
      if (args.length > 0) {
        showNote('Running ahead to ' + (args[0] === '--from' ? args[1] : 'scene ' + args[1]));
      }
      instance.callMain(args);
    });
  }

  // The show has ended: the machine lets the page go, and the start screen offers it again.
  function ended(instance, code) {
    showNote('');
    instance.webMachine.detach();
    instance.webAudio.close();
    document.body.dataset.state = 'ended';
    document.body.dataset.status = String(code);
    play.textContent = 'Play again';
    playSilent.textContent = 'Play again without sound';
    start.hidden = false;
    load();
  }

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
