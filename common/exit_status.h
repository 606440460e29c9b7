// Exit statuses of the presentation and its tools, each named once. Several causes share a
// status where the program has always given them one; the comments list them.
#pragma once

#include <csignal>

// The presentation ran to its end (and a tool did its work).
constexpr int STATUS_DONE = 0;
// An object file cannot be opened (no message) or lies outside the R3D format (one line).
constexpr int STATUS_OBJECT_FILE = 1;
// A tool could not do its work: an output that cannot be written, a helper program that fails.
// Not 1: the recorder passes the presentation's statuses on, and a recording that cannot be
// written must be told from an object file that cannot be opened.
constexpr int STATUS_TOOL_FAILED = 3;
// The asset generator or the sync tool could not do its work: a file that cannot be read or
// written, a bad module or cue file; for the sync tool's check also a show that would not reach
// its end. 1, as they have always said; the headless tools say STATUS_TOOL_FAILED instead.
constexpr int STATUS_FILES_FAILED = 1;
// A tool's command line is wrong (one line of usage on standard error).
constexpr int STATUS_USAGE = 2;
// The headless runner stopped the presentation at its time limit.
constexpr int STATUS_TIME_LIMIT = 124;
// Ended by SIGINT, SIGTERM or SIGHUP: 128 plus the signal's number, as the shell reports it.
constexpr int STATUS_INTERRUPTED = 130;
constexpr int STATUS_TERMINATED = 143;
constexpr int STATUS_HUNG_UP = 129;
static_assert(STATUS_INTERRUPTED == 128 + SIGINT && STATUS_TERMINATED == 128 + SIGTERM &&
              STATUS_HUNG_UP == 128 + SIGHUP);
// An early end of the presentation: the hi-colour mode missing, a music-kit failure or a
// cancelled sound set-up, a key break or the window closed.
constexpr int STATUS_BREAK = 255;

// The status of a program that a stop signal ended, by name: STATUS_INTERRUPTED for SIGINT,
// STATUS_TERMINATED for SIGTERM, STATUS_HUNG_UP for SIGHUP (any other signal: 128 plus its
// number, as the shell says).
constexpr int signal_status(int signal) {
    switch (signal) {
        case SIGINT:
            return STATUS_INTERRUPTED;
        case SIGTERM:
            return STATUS_TERMINATED;
        case SIGHUP:
            return STATUS_HUNG_UP;
        default:
            return 128 + signal;
    }
}
