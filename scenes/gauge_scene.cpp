// Scene 11, the last: a gear turning over what overlay_image holds, then the gauge over the end
// text until the presentation ends.
#include "common/assets.h"
#include "common/buffers.h"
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

constexpr int GEAR_VIEWER_DISTANCE = 300;
constexpr int GAUGE_VIEWER_DISTANCE = 450;

// One frame: the object turned by 90 about x, object_angle about z and, with `turn_about_y`,
// object_angle about y too; object_angle then moves on by `step` degrees. The object is added
// onto overlay_image and presented, and the song position read.
void draw_gauge_frame(bool turn_about_y, int step) {
    draw_object_frame(90, turn_about_y ? object_angle : 0, object_angle);
    object_angle = step_angle(object_angle, step);
    show_object_frame(*overlay_image, PixelOrder::plain);
}

}  // namespace

void gauge_scene() {
    wire_enabled = 0;
    envmap_enabled = 0;
    fill_enabled = 1;
    viewer_distance = GEAR_VIEWER_DISTANCE;
    make_object_working_set();
    load_object(assets::GEAR);
    build_trig_tables();
    read_object_texture(assets::GRID);

    do {
        draw_gauge_frame(true, 1);
    } while (song_position < END_TEXT_POSITION);

    // The last frame of the gear stays on screen while the gauge and the end text load.
    load_object(assets::GAUGE_NEEDLE);
    build_trig_tables();
    read_object_texture(assets::GAUGE);
    read_pcx(assets::END_TEXT, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    to_hicolor(*staging_image, *staging_palette, *overlay_image);
    viewer_distance = GAUGE_VIEWER_DISTANCE;

    do {
        draw_gauge_frame(false, 6);
    } while (song_position < SHOW_END_POSITION);
}
