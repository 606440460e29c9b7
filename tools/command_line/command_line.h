// The one convention every tool's command line follows:
//   --help       usage on standard output, status 0
//   --version    "NAME VERSION" on standard output, status 0
//   a bad option or value: one line "NAME: REASON" and "Try 'NAME --help'." on standard error,
//   status STATUS_USAGE.
#pragma once

#include <string>

#include "common/exit_status.h"

// The project's version, set once in CMakeLists.txt.
const char* greytide_version();

// Prints "PROGRAM VERSION\n" to standard output.
void print_version(const char* program);

// Prints the bad option's line and the hint to standard error; returns STATUS_USAGE.
int usage_error(const char* program, const std::string& reason);
