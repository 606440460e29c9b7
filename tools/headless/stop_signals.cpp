#include "tools/headless/stop_signals.h"

#include <signal.h>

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

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int stop_signal() {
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
