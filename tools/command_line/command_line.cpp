#include "tools/command_line/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool close_standard_output(const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    // An earlier write may have failed with its buffer dropped: the error mark stays.
    const bool clean = flushed && std::ferror(stdout) == 0;
    errno = 0;
    // A standard output that was never open (EBADF) lost nothing when nothing went to it.
    const bool closed = std::fclose(stdout) == 0 || (clean && errno == EBADF);
    if (clean && !closed) error = errno;
    if (clean && closed) return true;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                 std::strerror(error != 0 ? error : EIO));
    return false;
}

int exit_status(const char* program, int status, int failure_status) {
    return close_standard_output(program) ? status : failure_status;
}
