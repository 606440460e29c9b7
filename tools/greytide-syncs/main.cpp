// greytide-syncs FILE.xm [--seconds N]
//
// Plays an XM module on the virtual machine, without sound, through the music kit, and prints
// one line for every sync value the kit delivers:
//     <time in ms> <song position> <pattern> <row> <value>
// The time is when the value sounds, from the start of the song. N seconds of the song are
// played (60 unless given). Composers use it to check a module's syncs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/devices.h"
#include "music/music.h"
#include "platform/virtual_machine.h"

namespace {

constexpr double DEFAULT_SECONDS = 60;
double seconds = DEFAULT_SECONDS;

void print_value(uint32_t value, int32_t position, int32_t row) {
    read_song_position();  // inside the delivery this only copies where the song stands
    const double ms = static_cast<double>(music_delivery_sample()) * 1000.0 / 44100.0;
    if (ms >= seconds * 1000.0) return;
    std::printf("%.1f %d %d %d %u\n", ms, position, song_pattern, row, value);
}

[[noreturn]] void usage() {
    std::fputs("usage: greytide-syncs FILE.xm [--seconds N]\n", stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(seconds >= 0) || seconds > 86400) usage();
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            usage();
        }
    }
    if (path.empty()) usage();

    // The kit opens modules by their DOS name in the current directory.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        if (chdir(folder.c_str()) != 0) {
            std::fprintf(stderr, "greytide-syncs: cannot enter %s\n", folder.c_str());
            return 1;
        }
        path = path.substr(slash + 1);
    }

    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    setup_music();
    load_music(path.c_str());
    start_music();
    set_sync_callback(print_value);
    const platform::Ticks end =
        machine.now() + static_cast<platform::Ticks>(seconds * platform::TICKS_PER_SECOND);
    while (machine.now() < end) machine.wait_retrace();
    read_song_position();
    stop_music();
    return 0;
}
