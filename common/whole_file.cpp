#include "common/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

Result<> read_rest_of_file(std::FILE* f, uint64_t limit, std::vector<uint8_t>& bytes) {
    const Result<> too_large(FileFault::bad_content,
                             "larger than " + std::to_string(limit >> 20) + " MB");
    struct stat status;
    if (fstat(fileno(f), &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > limit) {
            bytes = {};
            return too_large;
        }
        bytes.reserve(static_cast<size_t>(status.st_size));
    }
    uint8_t block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        if (bytes.size() + n > limit) {
            bytes = {};
            return too_large;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    if (std::ferror(f) != 0) {
        const int error = errno;
        bytes = {};
        return {FileFault::cannot_open, std::strerror(error)};
    }
    return {};
}
