// greytide-virtual under Node.js: the launcher. The runner itself (greytide-virtual-worker.js
// and .wasm, built by emscripten from programs/greytide-virtual) runs in a worker thread, so that
// this thread stays free to take signals while the runner computes frames without a pause:
// Node runs a signal's handler only on a free thread, and never in a worker.
//
// As the native runner:
//   - the first SIGINT, SIGTERM or SIGHUP asks the runner to stop at its next frame (it finishes its
//     outputs, says "stopped by ... at frame N" and exits with 128 + the signal's number); a
//     second one ends the process at once by that signal;
//   - a write to a pipe whose reader has gone ends the process quietly by SIGPIPE. Node ignores
//     SIGPIPE, so the write fails (EPIPE) instead: the worker reports it (worker_pre.js) and
//     waits, and this thread ends the process by SIGPIPE.
'use strict';
const path = require('path');
const { Worker } = require('worker_threads');

// The signals the native runner takes (tools/headless/stop_signals.cpp), with the numbers its
// statuses and lines use (Linux's).
const STOP_SIGNALS = { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 };

// Shared with the worker: [0] the number of the signal that asked to stop, 0 before any;
// [1] stays 0, for the worker to wait on once it has reported a broken pipe.
const shared = new Int32Array(new SharedArrayBuffer(8));

// Ends the process by `name` as the signal's default action does. Removing the last listener
// gives the signal back its default action, even SIGPIPE, which Node set to be ignored.
function endBySignal(name) {
    process.removeAllListeners(name);
    const listener = () => {};
    process.on(name, listener);
    process.off(name, listener);
    process.kill(process.pid, name);
}

for (const [name, number] of Object.entries(STOP_SIGNALS)) {
    process.on(name, () => {
        if (Atomics.load(shared, 0) !== 0) endBySignal(name);
        else Atomics.store(shared, 0, number);
    });
}

const worker = new Worker(path.join(__dirname, 'greytide-virtual-worker.js'), {
    argv: process.argv.slice(2),
    workerData: { shared },
});
worker.on('message', (message) => endBySignal(message.signal));
worker.on('exit', (status) => process.exit(status));
