#include "tools/formats/file_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

FileResult write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return FileResult(FileFault::cannot_write,
                          "cannot write " + path + ": " + std::strerror(errno));
    }
    struct stat status;
    const bool plain = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int write_error = errno;
    // Buffered: a full disk may show only when the rest goes out at the close.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return {};
    const int error = written ? errno : write_error;
    if (plain) std::remove(path.c_str());
    return FileResult(FileFault::cannot_write,
                      "cannot write " + path + ": " + std::strerror(error));
}
