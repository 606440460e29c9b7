// The music kit: XM playback, the song position and the sync callback.
#pragma once

#include <cstdint>

// Where the song stands, copied by read_song_position: order position from 0, pattern
// number, row within the pattern from 0.
extern int32_t song_position;
extern int32_t song_pattern;
extern int32_t song_row;

// The sound card line: "Using <device_name>\n<card_name>, using port <port hex>, IRQ <irq>
// and DMA <dma>\n". Filled by setup_music from the chosen device.
struct SoundCard {
    const char* device_name;
    const char* card_name;
    unsigned port;
    int irq;
    int dma;
};
extern SoundCard sound_card;

using SyncCallback = void (*)(uint32_t value, int32_t position, int32_t row);

void setup_music();                             // defaults, set-up dialog, initialisation
void load_music(const char* file_name);         // a DOS name, e.g. "vyssa.xm"
void start_music();                             // from position 0, row 0
void read_song_position();                      // an interrupt point; fills song_position etc.
void set_sync_callback(SyncCallback callback);  // nullptr detaches
void stop_music();  // stops the device, frees the module, closes the kit

// The kit's error report: "MIDAS Error: <text>\n" on standard error, exit 255.
[[noreturn]] void music_error(const char* text);
