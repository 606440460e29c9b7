// The presentation, with its music on the virtual audio device: the song is mixed on the main
// flow up to the virtual clock, so every run gives the same frames and the same sync timing.
#include "program.h"

#include "core/lifecycle.h"
#include "music/devices.h"

int run_program() {
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    return run_presentation();
}
