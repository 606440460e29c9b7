#include "tools/formats/file_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The links a name may pass through before it is taken for a loop (the system's own limit).
constexpr int MAX_LINKS = 40;

// The file that `path` names once its links are followed, the last one too when it points to
// nothing yet (that file is made, as a shell's redirection makes it); ELOOP after too many.
int follow_links(const std::string& path, std::filesystem::path& target) {
    target = path;
    for (int hops = 0; hops < MAX_LINKS; ++hops) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        std::error_code code;
        const std::filesystem::path next = std::filesystem::read_symlink(target, code);
        if (code) return code.value();
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return ELOOP;
}

// "." + name + ".XXXXXX" beside the target, the name cut so that the whole stays within the
// folder's longest name (a name of the longest length has no room for the eight more).
std::string temporary_name(const std::filesystem::path& folder, const std::string& name) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t room = longest > 8 ? static_cast<size_t>(longest) - 8 : name.size();
    std::string file = ".";  // appended: GCC 12 warns on "." + string (-Wrestrict)
    file += name.substr(0, std::min(name.size(), room));
    file += ".XXXXXX";
    return (folder / file).string();
}

}  // namespace

FileResult FileReplacement::open(const std::string& path) {
    abandon();
    path_ = path;
    new_file_mode();
    // A link is followed: the file it names is the one replaced, and the link stays.
    std::filesystem::path target;
    if (const int error = follow_links(path, target)) return cannot_write(path, error);
    target_ = target.string();
    struct stat status;
    replacing_ = stat(target_.c_str(), &status) == 0;
    if (replacing_ && !S_ISREG(status.st_mode)) {
        temporary_.clear();
        replacing_ = false;
        if (S_ISDIR(status.st_mode)) return cannot_write(path, EISDIR);
        // A pipe that nobody reads would hold the open for ever: refused at once instead.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO && S_ISFIFO(status.st_mode)) {
                return FileResult(FileFault::cannot_write,
                                  "cannot write " + path + ": a pipe that nothing reads");
            }
            return cannot_write(path, errno);
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int error = errno;
            close(fd);
            return cannot_write(path, error);
        }
        return {};
    }
    mode_ = replacing_ ? status.st_mode & 07777 : new_file_mode();
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    temporary_ = temporary_name(folder, target.filename().string());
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
