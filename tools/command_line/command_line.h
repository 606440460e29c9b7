// The one convention every tool's command line follows:
//   --help       usage on standard output, status 0
//   --version    "NAME VERSION" on standard output, status 0
//   a bad option or value: one line "NAME: REASON" and "Try 'NAME --help'." on standard error,
//   status STATUS_USAGE.
// And every tool sees its standard output through: what it printed must all arrive (a full
// disk, /dev/full), or the tool fails with one line.
#pragma once

#include <string>

#include "common/exit_status.h"

// The project's version, set once in CMakeLists.txt.
const char* greytide_version();

// Prints "PROGRAM VERSION\n" to standard output.
void print_version(const char* program);

// Prints the bad option's line and the hint to standard error; returns STATUS_USAGE.
int usage_error(const char* program, const std::string& reason);

// Flushes and closes standard output. False after one line "PROGRAM: cannot write standard
// output: REASON" on standard error when something written there did not arrive.
bool close_standard_output(const char* program);

// The status a tool exits with: `status` once standard output is closed, or `failure_status`
// when close_standard_output fails. Every way out of a tool passes here: its main's return,
// and the end of a headless run from inside (HeadlessRun).
int exit_status(const char* program, int status, int failure_status);

// The tools, by what a failure of their work ends them with: the asset generator, the sync
// tool, and the two headless tools (the runner and the recorder, with their run object).
enum class Tool { assets, syncs, headless };

// The status a tool ends with when a step of its work fails (a Result's failure, whatever its
// kind): the one map from failures to statuses, so that no program spells a status for one
// (the statuses themselves in common/exit_status.h).
constexpr int failure_status(Tool tool) {
    switch (tool) {
        case Tool::assets:
        case Tool::syncs:
            return STATUS_FILES_FAILED;
        case Tool::headless:
            return STATUS_TOOL_FAILED;
    }
    return STATUS_TOOL_FAILED;
}
