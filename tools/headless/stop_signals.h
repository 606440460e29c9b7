// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped SSH session) as a request to stop
// at the tool's next safe point (between frames), so that its outputs are finished first; a
// second one ends the process at once, as the signal would have.
#pragma once

// Takes SIGINT, SIGTERM and SIGHUP from here on, without SA_RESTART: a blocking wait (on ffmpeg,
// say) returns with EINTR so that the request is seen.
void catch_stop_signals();

// The signal that asked to stop, or 0.
int stop_signal();

// "INT", "TERM" or "HUP", for the tools' lines (the web build's C library has no sigabbrev_np).
const char* stop_signal_name(int signal);
