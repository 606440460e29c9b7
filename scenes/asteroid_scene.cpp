// Scene 8: a tumbling asteroid with a one-frame ghost over a starfield band that pans across a
// picture twice as wide as the screen.
#include <algorithm>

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
#include "scenes/working_set.h"

namespace {

constexpr int BAND_TOP = 25;  // screen rows BAND_TOP .. BAND_TOP + SPACE_HEIGHT - 1 show the band
constexpr int ASTEROID_VIEWER_DISTANCE = 1750;

// Copies the band into index_frame with `pan_offset` the space_image column at its left edge.
// Past the right edge a band row runs on into the next picture row; source indices at or beyond
// the end of space_image show index 0, so nothing outside the picture is read.
void draw_band(int pan_offset) {
    for (int r = 0; r < SPACE_HEIGHT; ++r) {
        uint8_t* out = index_frame->data() + (r + BAND_TOP) * SCREEN_WIDTH;
        const int first = r * SPACE_WIDTH + pan_offset;  // source index of column 0
        const int inside = std::clamp(SPACE_PIXELS - first, 0, SCREEN_WIDTH);
        if (inside > 0) std::copy_n(space_image->data() + first, inside, out);
        std::fill(out + inside, out + SCREEN_WIDTH, 0);
    }
}

// The object alone, then the band over it: outside the band the object's pixels stay and go
// through space_palette into overlay_image too.
void convert_object_and_band(int pan_offset) {
    to_hicolor(*index_frame, *env_palette, *converted_frame);
    draw_band(pan_offset);
    to_hicolor(*index_frame, *space_palette, *overlay_image);
}

// What an asteroid frame is drawn from, kept while pictures are skipped: the scene's last
// frame leaves its picture in overlay_image, which the tube scene adds onto every frame.
struct SkippedFrame {
    bool held = false;  // the scene's last frame so far was skipped
    int angle = 0;
    int32_t viewer_distance = 0, wire_enabled = 0, fill_enabled = 0, envmap_enabled = 0;
    int pan_offset = 0;
    FillerState filler;  // as the frame found it
};
SkippedFrame skipped;

void note_skipped_frame(int pan_offset) {
    skipped.held = true;
    skipped.angle = object_angle;
    skipped.viewer_distance = viewer_distance;
    skipped.wire_enabled = wire_enabled;
    skipped.fill_enabled = fill_enabled;
    skipped.envmap_enabled = envmap_enabled;
    skipped.pan_offset = pan_offset;
    save_filler_state(skipped.filler);
}

// Draws the skipped last frame after all, into overlay_image and output_frame, from the
// stage and edge tables it found; the engine and the stage are then left as they stand.
void draw_skipped_frame() {
    if (!skipped.held) return;
    static FillerState now;
    save_filler_state(now);
    const int32_t stage[] = {viewer_distance, wire_enabled, fill_enabled, envmap_enabled};
    viewer_distance = skipped.viewer_distance;
    wire_enabled = skipped.wire_enabled;
    fill_enabled = skipped.fill_enabled;
    envmap_enabled = skipped.envmap_enabled;
    restore_filler_state(skipped.filler);
    const bool skipping = pictures_skipped;
    pictures_skipped = false;
    draw_object_frame(skipped.angle, skipped.angle, skipped.angle);
    convert_object_and_band(skipped.pan_offset);
    *output_frame = *converted_frame;
    pictures_skipped = skipping;
    restore_filler_state(now);
    viewer_distance = stage[0];
    wire_enabled = stage[1];
    fill_enabled = stage[2];
    envmap_enabled = stage[3];
    skipped.held = false;
}

void draw_asteroid_frame(int pan_offset) {
    if (pictures_skipped) note_skipped_frame(pan_offset);
    draw_object_frame(object_angle, object_angle, object_angle);
    object_angle = step_angle(object_angle, 3);
    if (pictures_skipped) {
        present_frame(*output_frame);
        return;
    }
    skipped.held = false;
    convert_object_and_band(pan_offset);
    // output_frame holds the previous frame's object: the ghost.
    uint16_t* __restrict output = output_frame->data();
    uint16_t* __restrict trail = trail_frame->data();
    const uint16_t* __restrict object = converted_frame->data();
    const uint16_t* __restrict band = overlay_image->data();
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        trail[i] = static_cast<uint16_t>(output[i] + object[i]);
        output[i] = static_cast<uint16_t>(trail[i] + band[i]);
    }
    present_frame(*output_frame);
    *output_frame = *converted_frame;
}

}  // namespace

void asteroid_scene() {
    wire_enabled = 0;
    read_pcx(assets::SPACE, space_image->data(), space_palette->data(), SPACE_PIXELS);
    viewer_distance = ASTEROID_VIEWER_DISTANCE;
    make_object_working_set();
    load_object(assets::ASTEROID);
    build_trig_tables();
    read_object_texture(assets::ENV_CHROME);

    int pan_offset = 0;  // one column more after every frame, across both phases
    do {
        draw_asteroid_frame(pan_offset);
        read_song_position();
        ++pan_offset;
    } while (song_position < ASTEROID_HOLD_POSITION);
    do {
        draw_asteroid_frame(pan_offset);
        read_song_position();
        ++pan_offset;
    } while (song_row < ASTEROID_LAST_FRAME_ROW);
    draw_skipped_frame();
    // The last frame stays on screen.
    wait_for_row(SCENE_LAST_ROW);
}
