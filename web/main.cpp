// The program in a web page: the presentation on the page's canvas, keyboard and sound. The
// page's start screen stands in for the sound set-up dialog: the page starts the program on a
// click, with its sound ("Play": the page has made a sound output) or without.
#include "core/lifecycle.h"
#include "music/devices.h"
#include "platform/audio.h"
#include "platform/web_machine.h"

int main() {
    // Static: the program ends from inside the machine (std::exit), and the machine must
    // outlive everything that still talks to it then.
    static platform::WebMachine machine;
    platform::set_machine(&machine);
    const bool sound = !platform::list_audio_outputs().driver.empty();
    select_music_device({sound ? MusicDevice::web_audio : MusicDevice::no_sound, "", nullptr,
                         nullptr});
    return run_presentation();
}
