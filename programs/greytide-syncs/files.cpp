/*
 * Gives the commands their file and module helpers: reading a file whole, reading a module that
 * both the reader and the player accept, writing a file, and playing a song. read_and_play builds
 * on read_module, which builds on read_file. Each helper reports its own failure as one line on
 * standard error and returns false or FAILED, so callers only pass the status on.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/whole_file.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "programs/greytide-syncs/syncs.h"
#include "tools/formats/file_writer.h"

int fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, where.c_str(), what.c_str());
    return FAILED;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // An open failure is reported with the system's text for errno.
    if (f == nullptr) {
        fail(path, std::strerror(errno));
        return false;
    }
    const Result<> read = read_rest_of_file(f, XM_MAX_FILE_SIZE, bytes);
    // The file is closed before the outcome is reported, on success and on failure alike.
    std::fclose(f);
    // A bad_content fault gets the prefix "file " before its text. Every other fault is reported
    // as "cannot be read".
    if (!read.ok())
        fail(path,
             read.fault() == FileFault::bad_content ? "file " + read.text() : "cannot be read");
    return read.ok();
}

bool read_module(const std::string& path, std::vector<uint8_t>& bytes, XmSong& song) {
    if (!read_file(path, bytes)) return false;
    std::string fault = read_xm(bytes.data(), bytes.size(), song).text();
    if (fault.empty()) {
        // The player has rules of its own (the song header's size, for one): what it cannot
        // load is no module to any command.
        XmPlayer player;
        // The player is loaded only to test the module and is released at once; only the text of
        // its verdict is kept.
        fault = load_player(player, song).text();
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
    if (!read_module(module_path, bytes, song)) return FAILED;
    const Result<> played = play_song(song, seconds, play, loudness);
    if (!played.ok()) return fail(module_path, played.text());
    // Callers get 0 only when play.rows holds at least one row.
    if (play.rows.empty()) return fail(module_path, "the song plays no row");
    return 0;
}
