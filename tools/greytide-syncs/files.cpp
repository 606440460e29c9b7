#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/greytide-syncs/syncs.h"

int fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, where.c_str(), what.c_str());
    return 1;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(path, std::strerror(errno)) == 0;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return fail(path, "cannot be read") == 0;
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return fail(path, std::strerror(errno)) == 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(path.c_str());
        return fail(path, "cannot be written") == 0;
    }
    return true;
}

std::string clock_time(double seconds) {
    const int minutes = static_cast<int>(seconds / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%06.3f", minutes, seconds - 60.0 * minutes);
    return text;
}
