#include "tools/headless/stop_signals.h"

#include <signal.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

volatile sig_atomic_t requested = 0;

void on_stop_signal(int signal) {
    if (requested != 0) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    requested = signal;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// Under Node, signals reach the runner's launcher (web/runner/greytide-virtual.js), which runs
// the runner in a worker thread and leaves the first stop signal's number in memory shared
// with it (web/runner/worker_pre.js): 0 before any, and always 0 without the launcher.
EM_JS(int, launcher_stop_signal, (), {
    const read = Module['launcherStopSignal'];
    return read ? read() : 0;
});
#endif

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int stop_signal() {
#ifdef __EMSCRIPTEN__
    if (requested == 0) requested = launcher_stop_signal();
#endif
    return requested;
}

const char* stop_signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "INT";
        case SIGHUP:
            return "HUP";
        default:
            return "TERM";
    }
}
