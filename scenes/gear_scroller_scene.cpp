// Scene 10: the type-5 tunnel, a two-screen strip of pictures sliding down a row a frame, and a
// turning gear on top.
#include <memory>

#include "common/assets.h"
#include "common/buffers.h"
#include "common/pictures.h"
#include "common/stage.h"
#include "display/display.h"
#include "display/palette.h"
#include "engine3d/frame_memo.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/transform.h"
#include "image/pcx.h"
#include "music/music.h"
#include "scenes/object_pass.h"
#include "scenes/scenes.h"
#include "scenes/song_marks.h"
#include "scenes/tunnel.h"
#include "scenes/working_set.h"

namespace {

constexpr int GEAR_TUNNEL_SPIN = 768;  // three texture rows a frame, no turn
constexpr int GEAR_VIEWER_DISTANCE = 400;

// out[i] = a[i] + b[i] + c[i] for i < count: plain 16-bit additions, modulo 65536.
void add_three(uint16_t* __restrict out, const uint16_t* __restrict a, const uint16_t* __restrict b,
               const uint16_t* __restrict c, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(a[i] + b[i] + c[i]);
}

// Tunnel, strip and gear into output_frame. The top scroll_offset / 320 rows of the strip show
// the bottom rows of scroll_image, the rest overlay_image moved down by as many rows. The sums
// wrap alike in any order, so the gear is added in the same pass.
void compose_strip(const HiColorImage& tunnel_image, int scroll_offset) {
    const int s = scroll_offset;
    uint16_t* out = output_frame->data();
    const uint16_t* tunnel = tunnel_image.data();
    const uint16_t* gear = converted_frame->data();
    add_three(out, tunnel, scroll_image->data() + SCREEN_PIXELS - s, gear, s);
    add_three(out + s, tunnel + s, overlay_image->data(), gear + s, SCREEN_PIXELS - s);
}

}  // namespace

void gear_scroller_scene() {
    int scroll_offset = 0;  // pixels: a multiple of 320 from 0 to 64000
    int gear_angle = 0;     // degrees
    read_pcx(assets::TUNNEL_CAUSTICS, tunnel_texture->data(), tunnel_palette->data(),
             ENV_TEXTURE_SIZE);
    spin_step = GEAR_TUNNEL_SPIN;
    auto tunnel_frame = std::make_unique<IndexFrame>();
    auto tunnel_image = std::make_unique<HiColorImage>();
    read_pcx(assets::SCROLLER_TOP, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    read_pcx(assets::SCROLLER_BOTTOM, second_staging_image->data(), second_staging_palette->data(),
             SCREEN_PIXELS);
    to_hicolor(*staging_image, *staging_palette, *overlay_image);
    to_hicolor(*second_staging_image, *second_staging_palette, *scroll_image);
    wire_enabled = 0;
    envmap_enabled = 0;
    fill_enabled = 1;
    viewer_distance = GEAR_VIEWER_DISTANCE;
    // The tube scene's working set stays current; the gear gets its own texture in it.
    read_object_texture(assets::TUNNEL_PLATES);
    load_object(assets::GEAR);
    build_trig_tables();

    do {
        draw_object_frame(90, object_angle, gear_angle);
        object_angle = step_angle(object_angle, 3);
        gear_angle = step_angle(gear_angle, 1);
        if (pictures_skipped) {
            skip_tunnel_frame();
        } else {
            to_hicolor(*index_frame, *env_palette, *converted_frame);
            draw_tunnel(*tunnel_table_5, *tunnel_texture, *tunnel_frame);
            to_hicolor(*tunnel_frame, *tunnel_palette, *tunnel_image);
            compose_strip(*tunnel_image, scroll_offset);
        }
        scroll_offset =
            scroll_offset <= SCREEN_PIXELS - SCREEN_WIDTH ? scroll_offset + SCREEN_WIDTH : 0;
        present_frame(*output_frame);
        read_song_position();
    } while (song_position < GEAR_END_POSITION);
}
