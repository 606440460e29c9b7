#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/formats/file_writer.h"
#include "tools/greytide-syncs/syncs.h"

int fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, where.c_str(), what.c_str());
    return EXIT_FAILURE;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fail(path, std::strerror(errno));
        return false;
    }
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        fail(path, "cannot be read");
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const FileResult result = write_whole_file(path, bytes);
    if (!result.ok()) std::fprintf(stderr, "%s: %s\n", PROGRAM, result.text().c_str());
    return result.ok();
}

std::string clock_time(double seconds) {
    const int minutes = static_cast<int>(seconds / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%06.3f", minutes, seconds - 60.0 * minutes);
    return text;
}
