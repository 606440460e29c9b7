// Start-up, the end screen and the key break: the text the program prints and how it exits.
#include "core/lifecycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/assets.h"
#include "common/buffers.h"
#include "common/exit_status.h"
#include "core/timeline.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/music.h"
#include "platform/machine.h"
#include "scenes/working_set.h"

namespace {

// The title, 18 characters and 51 spaces: the end line's first 69 characters.
constexpr char END_TITLE[] =
    "Zelko -- Grey Tide                                                   ";
static_assert(sizeof END_TITLE - 1 == 69);

}  // namespace

void start_up() {
    // The mode set is the test that the mode exists: nothing else runs before it.
    set_hicolor_mode();
    if (vesa_status != 0) {
        std::fputs(" vesamode 320x200x16b NOT found \n", stdout);
        platform::end_program(STATUS_BREAK);
    }

    setup_music();
    set_video_mode(platform::MODE_TEXT);
    std::printf("Using %s\n%s, using port %X, IRQ %i and DMA %i\n", sound_card.device_name,
                sound_card.card_name, sound_card.port, sound_card.irq, sound_card.dma);
    load_music(assets::SONG);

    // Zeroed, so a missing precalculating picture shows black.
    staging_palette = new Palette();
    staging_image = new IndexFrame();

    // The precalculating picture, in its own colours, shown at once without a retrace wait.
    set_video_mode(platform::MODE_VGA256);
    read_pcx(assets::PRECALCULATING, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    upload_palette(*staging_palette);
    std::memcpy(window_memory(video_window), staging_image->data(), SCREEN_PIXELS);
    // The screen shows it while the timeline prepares, which touches the machine no more until
    // its mode switch: a window must be told now (no music plays yet, so no hook runs).
    platform::machine().pump();
}

void end_screen() {
    set_video_mode(platform::MODE_TEXT);
    read_song_position();  // where the music stands as the end screen begins
    stop_music();
    std::printf("%s%d%d%d\n", END_TITLE, song_position, song_pattern, song_row);
}

void key_break() {
    release_object_working_set();
    end_screen();
    std::fputs("grey break deluxe\n", stdout);
    platform::end_program(STATUS_BREAK);
}

int run_presentation() {
    start_up();
    // Closing the window ends the program as a key does; from here on the kit is set up.
    platform::set_quit_handler(key_break);
    run_timeline();
    release_object_working_set();
    end_screen();
    return STATUS_DONE;
}
