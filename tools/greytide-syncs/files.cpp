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

int read_and_play(const std::string& module_path, double seconds, bool loudness, XmSong& song,
                  SongPlay& play) {
    std::vector<uint8_t> bytes;
    if (!read_file(module_path, bytes)) return EXIT_FAILURE;
    const std::string fault = read_xm(bytes.data(), bytes.size(), song).text();
    if (!fault.empty()) return fail(module_path, fault);
    const std::string play_fault = play_song(song, seconds, play, loudness);
    if (!play_fault.empty()) return fail(module_path, play_fault);
    if (play.rows.empty()) return fail(module_path, "the song plays no row");
    return 0;
}
