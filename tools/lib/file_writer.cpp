#include "tools/lib/file_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

FileResult cannot_write(const std::string& path, int error) {
    return FileResult(FileFault::cannot_write, "cannot write " + path + ": " + std::strerror(error));
}

// Writes all of `bytes` to `fd`; 0, or the system's error.
int write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The permissions a new file gets: those fopen would give it (0666 less the umask). Read once,
// before any writer thread starts, as reading the umask means setting it.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

FileResult write_in_place(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return cannot_write(path, errno);
    const int written = write_all(fd, bytes);
    const int closed = close(fd) == 0 ? 0 : errno;
    if (written != 0 || closed != 0) return cannot_write(path, written != 0 ? written : closed);
    return {};
}

}  // namespace

FileResult write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    new_file_mode();
    // A link is followed: the file it names is the one replaced, and the link stays.
    struct stat link;
    std::filesystem::path target = path;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code code;
        target = std::filesystem::canonical(path, code);
        if (code) return cannot_write(path, code.value());
    }
    struct stat status;
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return write_in_place(path, bytes);

    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return cannot_write(path, errno);
    int error = write_all(fd, bytes);
    if (error == 0 && fchmod(fd, exists ? status.st_mode & 07777 : new_file_mode()) != 0)
        error = errno;
    if (error == 0 && exists && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error == 0) return {};
    unlink(temporary.c_str());
    return cannot_write(path, error);
}
