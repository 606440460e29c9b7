// The music kit's choice of sound device and the sound-card line that names it (the kit's own
// parts; programs choose with select_music_device, music/devices.h).
#pragma once

#include "music/devices.h"
#include "platform/audio.h"

// The device for the next setup_music: the one a program selected, else the set-up dialog's
// choice where someone can be asked, else the system default output. `asked` tells whether
// someone chose it. A cancelled dialog ends the program with STATUS_BREAK, as a kit failure
// does.
MusicDeviceChoice choose_music_device(bool& asked);

// Fills sound_card (music/music.h) for the device the kit set up; `outputs` are the SDL
// outputs listed while opening it (empty for the other devices).
void name_sound_card(const MusicDeviceChoice& device, const platform::AudioOutputs& outputs);
