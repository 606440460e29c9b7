#include "tools/command_line/command_line.h"

#include <cstdio>

const char* greytide_version() {
    return GREYTIDE_VERSION;
}

void print_version(const char* program) {
    std::printf("%s %s\n", program, greytide_version());
}

int usage_error(const char* program, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, reason.c_str(), program);
    return STATUS_USAGE;
}
