/*
 * Shared file steps for the syncs commands. fail prints one line with the program's name and
 * returns EXIT_FAILURE. read_file reads a whole file up to XM_MAX_FILE_SIZE. read_module reads a
 * file and accepts it only if it parses as XM and the player loads it. read_and_play then plays
 * the module. Each step prints its own fault on standard error, so callers only pass a status on.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "tools/formats/file_writer.h"
#include "tools/greytide-syncs/syncs.h"

// Returning EXIT_FAILURE lets a caller write `return fail(...)` from main-like code.
int fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, where.c_str(), what.c_str());
    return EXIT_FAILURE;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    // Cleared first, so a file that cannot be opened leaves no old bytes behind.
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fail(path, std::strerror(errno));
        return false;
    }
    // The shift shows the limit in whole megabytes, rounded down.
    const std::string too_large =
        "file larger than " + std::to_string(XM_MAX_FILE_SIZE >> 20) + " MB";
    struct stat status;
    // A size is trusted only for a regular file: it refuses an oversized file before reading and
    // lets the vector be reserved once.
    const bool known_size = fstat(fileno(f), &status) == 0 && S_ISREG(status.st_mode);
    std::string fault;
    if (known_size && static_cast<uint64_t>(status.st_size) > XM_MAX_FILE_SIZE) {
        fault = too_large;
    } else {
        if (known_size) bytes.reserve(static_cast<size_t>(status.st_size));
        // A file that grows while it is read, or one of no known size (a pipe, /dev/zero),
        // stops at the limit all the same.
        uint8_t buffer[65536];
        size_t n = 0;
        while (fault.empty() && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            // A chunk that would cross the limit is refused whole, and reading stops on the next
            // loop test.
            if (bytes.size() + n > XM_MAX_FILE_SIZE) {
                fault = too_large;
            } else {
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        if (fault.empty() && std::ferror(f) != 0) fault = "cannot be read";
    }
    std::fclose(f);
    if (!fault.empty()) {
        // Partly read bytes are dropped, so a failed read always hands back an empty vector.
        bytes = {};
        fail(path, fault);
        return false;
    }
    return true;
}

bool read_module(const std::string& path, std::vector<uint8_t>& bytes, XmSong& song) {
    if (!read_file(path, bytes)) return false;
    // An empty text means read_xm found no fault.
    std::string fault = read_xm(bytes.data(), bytes.size(), song).text();
    if (fault.empty()) {
        // The player has rules of its own (the song header's size, for one): what it cannot
        // load is no module to any command.
        XmPlayer player;
        fault = load_player(player, song);
        // The player is released whether or not loading worked: only its verdict is kept.
        release_player(player);
    }
    if (!fault.empty()) fail(path, fault);
    return fault.empty();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const FileResult result = write_whole_file(path, bytes);
    if (!result.ok()) std::fprintf(stderr, "%s: %s\n", PROGRAM, result.text().c_str());
    return result.ok();
}

int read_and_play(const std::string& module_path, double seconds, bool loudness, XmSong& song,
                  SongPlay& play) {
    std::vector<uint8_t> bytes;
    if (!read_module(module_path, bytes, song)) return EXIT_FAILURE;
    const std::string play_fault = play_song(song, seconds, play, loudness);
    if (!play_fault.empty()) return fail(module_path, play_fault);
    // The scene check needs at least one row start to read from, so a module that plays no row
    // counts as a failure.
    if (play.rows.empty()) return fail(module_path, "the song plays no row");
    return 0;
}
