// Scene 9: a tube held still while the viewer flies into it, 10 units a frame.
#include "common/assets.h"
#include "common/buffers.h"
#include "common/stage.h"
#include "display/display.h"
#include "engine3d/frame_memo.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/transform.h"
#include "music/music.h"
#include "scenes/object_pass.h"
#include "scenes/scenes.h"
#include "scenes/song_marks.h"
#include "scenes/working_set.h"

namespace {

constexpr int TUBE_START_DISTANCE = 102;
constexpr int TUBE_APPROACH = 10;  // viewer_distance falls this much a frame; nothing bounds it

}  // namespace

void tube_scene() {
    wire_enabled = 0;
    envmap_enabled = 1;
    fill_enabled = 1;
    viewer_distance = TUBE_START_DISTANCE;
    make_object_working_set();
    load_object(assets::TUBE);
    build_trig_tables();
    read_object_texture(assets::ENV_RIPPLE);

    do {
        draw_object_frame(270, 0, 0);
        // The tube does not turn, but object_angle moves on for the scenes after this one.
        object_angle = step_angle(object_angle, 9);
        // The approach moves the next frame.
        viewer_distance -= TUBE_APPROACH;
        show_object_frame(*overlay_image, PixelOrder::plain);
    } while (song_position < TUBE_END_POSITION);
}
