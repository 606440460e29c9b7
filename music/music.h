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

void setup_music();                      // defaults, set-up dialog, initialisation
void load_music(const char* file_name);  // a DOS name, e.g. "vyssa.xm"
void start_music();                      // from position 0, row 0
// An interrupt point; then fills song_position etc. with where the song stands. When one
// interrupt point delivered rows of more than one position (the main flow was held up), the
// reads step through them in order, one position at a time, each showing the last row of its
// position: a scene waiting for row 63 sees it, and a reader slower than the rows keeps up.
// From inside the sync callback: the row of the value being delivered.
void read_song_position();
void set_sync_callback(SyncCallback callback);  // nullptr detaches
void stop_music();  // stops the device, frees the module, closes the kit

// The kit's error report: "MIDAS Error: <text>\n" on standard error, exit 255.
[[noreturn]] void music_error(const char* text);
