#include "tools/formats/file_writer.h"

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
    return FileResult(FileFault::cannot_write,
                      "cannot write " + path + ": " + std::strerror(error));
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

}  // namespace

FileResult FileReplacement::open(const std::string& path) {
    abandon();
    path_ = path;
    new_file_mode();
    // A link is followed: the file it names is the one replaced, and the link stays.
    std::filesystem::path target = path;
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::error_code code;
        target = std::filesystem::canonical(path, code);
        if (code) return cannot_write(path, code.value());
    }
    target_ = target.string();
    replacing_ = stat(target_.c_str(), &status) == 0;
    if (replacing_ && !S_ISREG(status.st_mode)) {
        temporary_.clear();
        replacing_ = false;
        file_ = std::fopen(path.c_str(), "wb");
        return file_ == nullptr ? cannot_write(path, errno) : FileResult{};
    }
    mode_ = replacing_ ? status.st_mode & 07777 : new_file_mode();
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string name = ".";  // appended: GCC 12 warns on "." + string (-Wrestrict)
    name += target.filename().string();
    name += ".XXXXXX";
    temporary_ = (folder / name).string();
    const int fd = mkostemp(temporary_.data(), O_CLOEXEC);
    file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        if (fd >= 0) close(fd);
        abandon();
        return cannot_write(path, error);
    }
    return {};
}

FileResult FileReplacement::finish(int error) {
    if (file_ == nullptr) return cannot_write(path_, error != 0 ? error : EBADF);
    if (error == 0 && std::fflush(file_) != 0) error = errno;
    if (!temporary_.empty()) {
        if (error == 0 && fchmod(fileno(file_), mode_) != 0) error = errno;
        if (error == 0 && replacing_ && fsync(fileno(file_)) != 0) error = errno;
    }
    if (std::fclose(file_) != 0 && error == 0) error = errno;
    file_ = nullptr;
    if (error == 0 && !temporary_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        abandon();
        return cannot_write(path_, error);
    }
    temporary_.clear();
    return {};
}

void FileReplacement::abandon() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

FileResult write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileReplacement file;
    const FileResult opened = file.open(path);
    if (!opened.ok()) return opened;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.file()) == bytes.size();
    return file.finish(written ? 0 : errno);
}
