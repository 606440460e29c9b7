// The page around the program: the start screen (in place of the sound set-up dialog: browsers
// start sound only after a click), the text panel that shows the text screen, and the loading.
// The program's machine is platform/web_machine.js; the program itself is greytide.js.
(function () {
  var text = document.getElementById('text');
  var start = document.getElementById('start');
  var status = document.getElementById('status');
  var buttons = [document.getElementById('play'), document.getElementById('play-silent')];
  var note = document.getElementById('note');

  // A link to a moment of the show: #t=1:47 (or #t=107.5) and #scene=9 start it there after
  // Play, running ahead to it first. Anything else in the fragment plays the whole show.
  function startArguments() {
    var at = /^#t=([0-9:.]+)$/.exec(window.location.hash);
    if (at) return ['--from', at[1]];
    var scene = /^#scene=([0-9]+)$/.exec(window.location.hash);
    if (scene) return ['--scene', scene[1]];
    return [];
  }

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

  function play(withSound) {
    if (withSound) {
      try {
        window.Module.audioContext = new AudioContext({ sampleRate: 44100 });
      } catch (error) {
        write('The browser gives no sound output at 44100 Hz: playing without sound.');
      }
    }
    start.hidden = true;
    document.body.dataset.state = 'playing';
    var args = startArguments();
    if (args.length > 0) {
      window.Module.showNote('Running ahead to ' + (args[0] === '--from' ? args[1] : 'scene ' + args[1]));
    }
    window.Module.callMain(args);
  }

  window.Module = {
    // The text screen: standard output and standard error, line by line.
    print: write,
    printErr: write,
    setStatus: function (message) {
      if (message) status.textContent = message;
    },
    // The note over the picture while the show runs ahead to a later start.
    showNote: function (message) {
      note.textContent = message;
      note.hidden = !message;
    },
    onRuntimeInitialized: function () {
      status.textContent = 'Greytide';
      buttons.forEach(function (button) { button.disabled = false; });
      buttons[0].focus();
      document.body.dataset.state = 'ready';
    },
    onExit: function (code) {
      note.hidden = true;
      document.body.dataset.state = 'ended';
      document.body.dataset.status = String(code);
    }
  };
  buttons[0].addEventListener('click', function () { play(true); });
  buttons[1].addEventListener('click', function () { play(false); });
})();
