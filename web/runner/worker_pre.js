// The runner's side of its Node launcher (greytide-virtual.js, beside it): run in the
// launcher's worker thread, it finds there the word in which the launcher leaves a stop signal
// (read between frames, tools/headless/stop_signals.cpp) and reports a write to a broken pipe, which
// ends the process by SIGPIPE, as it would end the native runner. Run directly, without the
// launcher, the runner takes no signals and reports a broken pipe as a failed write.
(function () {
    const { parentPort, workerData } = require('worker_threads');
    if (!parentPort || !workerData || !workerData.shared) return;
    const shared = workerData.shared;
    Module['launcherStopSignal'] = () => Atomics.load(shared, 0);
    const fs = require('fs');
    const writeSync = fs.writeSync;
    fs.writeSync = function (...args) {
        try {
            return writeSync.apply(fs, args);
        } catch (error) {
            if (error.code === 'EPIPE') {
                parentPort.postMessage({ signal: 'SIGPIPE' });
                Atomics.wait(shared, 1, 0);  // until the launcher's process ends
            }
            throw error;
        }
    };
})();
