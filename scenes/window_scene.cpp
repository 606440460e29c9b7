// Scene 7: the type-3 tunnel streaming behind a full-screen picture, with a window picture
// chosen by the music added in the picture's openings.
#include <memory>

#include "common/assets.h"
#include "common/buffers.h"
#include "common/pictures.h"
#include "common/stage.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "scenes/song_marks.h"
#include "scenes/tunnel.h"

namespace {

constexpr WindowSlot SLOT_1 = WINDOW_SLOTS[0];
constexpr WindowSlot SLOT_2 = WINDOW_SLOTS[1];
constexpr WindowSlot SLOT_3 = WINDOW_SLOTS[2];

struct WindowPhase {
    const char* picture_file;
    int slot_count;
    WindowSlot slots[3];  // in the order they are added
    int end_position;     // the next phase starts once song_position is this or more
};

constexpr WindowPhase WINDOW_PHASES[] = {
    {assets::WINDOW_FRAMES[0], 1, {SLOT_1}, WINDOW_PHASE_END[0]},
    {assets::WINDOW_FRAMES[1], 1, {SLOT_2}, WINDOW_PHASE_END[1]},
    {assets::WINDOW_FRAMES[2], 1, {SLOT_3}, WINDOW_PHASE_END[2]},
    {assets::WINDOW_FRAMES[3], 3, {SLOT_1, SLOT_2, SLOT_3}, WINDOW_PHASE_END[3]},
};

// Adds window picture `window_index` onto output_frame at `slot`: plain 16-bit additions.
void add_window(const WindowSlot& slot) {
    const WindowImage& window = window_images[window_index];
    for (int r = 0; r < WINDOW_HEIGHT; ++r) {
        uint16_t* out = output_frame->data() + (slot.row + r) * SCREEN_WIDTH + slot.column;
        const uint16_t* in = window.data() + r * WINDOW_WIDTH;
        for (int c = 0; c < WINDOW_WIDTH; ++c) out[c] = static_cast<uint16_t>(out[c] + in[c]);
    }
}

}  // namespace

void convert_window_images() {
    const Palette& palette = *window_palette;
    for (int k = 0; k < WINDOW_COUNT; ++k) {
        for (int j = 0; j < WINDOW_PIXELS; ++j) {
            const int p = window_pixels[k][j] * 3;
            window_images[k][j] = half_intensity(palette[p], palette[p + 1], palette[p + 2]);
        }
    }
}

void window_scene() {
    auto tunnel_frame = std::make_unique<IndexFrame>();
    auto tunnel_image = std::make_unique<HiColorImage>();

    for (const WindowPhase& phase : WINDOW_PHASES) {
        // A picture that cannot be read leaves the staging buffers as they were; they are
        // converted all the same.
        read_pcx(phase.picture_file, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
        to_hicolor(*staging_image, *staging_palette, *overlay_image);
        do {
            if (pictures_skipped) {
                skip_tunnel_frame();
            } else {
                draw_tunnel(*tunnel_table_3, *tunnel_texture, *tunnel_frame);
                to_hicolor(*tunnel_frame, *tunnel_palette, *tunnel_image);
                compose_frame(*tunnel_image, *overlay_image, PixelOrder::plain);
                // window_index is read afresh for each slot: a sync command between two slots
                // shows.
                for (int s = 0; s < phase.slot_count; ++s) add_window(phase.slots[s]);
            }
            present_frame(*output_frame);
            read_song_position();
        } while (song_position < phase.end_position);
    }
}
