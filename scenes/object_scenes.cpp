// Scenes 2 to 6: one spinning environment-mapped object under a logo picture. The five scenes run
// one pattern; a recipe per scene gives what differs (files, start and end steps, how the
// angles move, the overlay and pixel order of each phase).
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

enum class StartStep { none, wire_off, near_viewer, white_flash };
enum class EndStep { none, seven_retraces };

// How a scene turns its object each frame.
enum class Spin {
    tumble,  // all three angles object_angle; object_angle += 9
    swing,   // tilt_x, tilt_y, object_angle; object_angle swings by 0..28 a frame
    flower,  // 90, object_angle, tilt_z; object_angle += 9, tilt_z += 15
};

constexpr int SHARED_OVERLAY = -1;  // a phase overlay that is overlay_image, not a logo frame

struct Phase {
    int end_row;  // the phase repeats its frame while song_row is below this
    int logo;     // index into logo_frames, or SHARED_OVERLAY
    PixelOrder order;
};

struct ObjectScene {
    StartStep start;
    const char* object_file;
    const char* texture_file;
    Spin spin;
    int phase_count;
    Phase phases[2];
    EndStep end;
};

constexpr int NEAR_VIEWER_DISTANCE = 700;  // scene 3 brings the object closer
constexpr int END_RETRACES = 7;            // scene 5 holds its last frame this many retraces

// clang-format off
constexpr ObjectScene SPHERE_1 = {
    StartStep::wire_off, assets::SPHERE, assets::ENV_CHROME, Spin::tumble,
    1, {{LAST_FRAME_ROW, SHARED_OVERLAY, PixelOrder::plain}, {}},
    EndStep::none};
constexpr ObjectScene MINICUPI_1 = {
    StartStep::near_viewer, assets::CUBE, assets::ENV_BRUSHED, Spin::swing,
    2, {{LOGO_CHANGE_ROW, 0, PixelOrder::plain}, {LAST_FRAME_ROW, 0, PixelOrder::reversed}},
    EndStep::none};
constexpr ObjectScene KUKKA = {
    StartStep::none, assets::FLOWER, assets::ENV_RIPPLE, Spin::flower,
    2, {{LOGO_CHANGE_ROW, 1, PixelOrder::plain}, {LAST_FRAME_ROW, 2, PixelOrder::plain}},
    EndStep::none};
constexpr ObjectScene SPHERE_2 = {
    StartStep::none, assets::SPHERE, assets::ENV_CHROME, Spin::tumble,
    2, {{LOGO_CHANGE_ROW, 1, PixelOrder::reversed}, {LAST_FRAME_ROW, 2, PixelOrder::reversed}},
    EndStep::seven_retraces};
constexpr ObjectScene MINICUPI_2 = {
    StartStep::white_flash, assets::CUBE, assets::ENV_BRUSHED, Spin::swing,
    2, {{LOGO_CHANGE_ROW, 3, PixelOrder::plain}, {LAST_FRAME_ROW, 2, PixelOrder::reversed}},
    EndStep::none};
// clang-format on

// The angles of one scene run, all whole degrees; object_angle is the shared one.
struct SpinState {
    int tilt_x = 0;
    int tilt_y = 0;
    int tilt_z = 0;
    int swing = 0;        // this frame's step of object_angle (swing scenes)
    int swing_delta = 2;  // +2 while the swing grows, -2 while it shrinks
};

constexpr int SWING_HIGH = 26;  // above this the swing starts to shrink
constexpr int SWING_LOW = 12;   // below this it starts to grow again

void draw_for_frame(Spin spin, const SpinState& s) {
    switch (spin) {
        case Spin::tumble:
            draw_object_frame(object_angle, object_angle, object_angle);
            break;
        case Spin::swing:
            draw_object_frame(s.tilt_x, s.tilt_y, object_angle);
            break;
        case Spin::flower:
            draw_object_frame(90, object_angle, s.tilt_z);
            break;
    }
}

void step_for_next_frame(Spin spin, SpinState& s) {
    switch (spin) {
        case Spin::tumble:
            object_angle = step_angle(object_angle, 9);
            break;
        case Spin::swing:
            object_angle = step_angle(object_angle, s.swing);
            s.tilt_x = step_angle(s.tilt_x, 3);
            s.tilt_y = step_angle(s.tilt_y, 6);
            s.swing += s.swing_delta;
            if (s.swing > SWING_HIGH) s.swing_delta = -2;
            if (s.swing < SWING_LOW) s.swing_delta = 2;
            break;
        case Spin::flower:
            object_angle = step_angle(object_angle, 9);
            s.tilt_z = step_angle(s.tilt_z, 15);
            break;
    }
}

void run_object_scene(const ObjectScene& scene) {
    switch (scene.start) {
        case StartStep::none:
            break;
        case StartStep::wire_off:
            wire_enabled = 0;
            break;
        case StartStep::near_viewer:
            viewer_distance = NEAR_VIEWER_DISTANCE;
            break;
        case StartStep::white_flash:
            white_flash();
            break;
    }

    make_object_working_set();
    load_object(scene.object_file);
    build_trig_tables();
    // A texture that cannot be read leaves the new working set as it was made.
    read_object_texture(scene.texture_file);

    SpinState spin;
    for (int p = 0; p < scene.phase_count; ++p) {
        const Phase& phase = scene.phases[p];
        const HiColorImage& overlay =
            phase.logo == SHARED_OVERLAY ? *overlay_image : logo_frames[phase.logo];
        do {
            draw_for_frame(scene.spin, spin);
            step_for_next_frame(scene.spin, spin);
            show_object_frame(overlay, phase.order);
        } while (song_row < phase.end_row);
    }

    wait_for_row(SCENE_LAST_ROW);

    if (scene.end == EndStep::seven_retraces) {
        for (int i = 0; i < END_RETRACES; ++i) wait_retrace();
    }
}

}  // namespace

void sphere_scene_1() {
    run_object_scene(SPHERE_1);
}
void minicupi_scene_1() {
    run_object_scene(MINICUPI_1);
}
void kukka_scene() {
    run_object_scene(KUKKA);
}
void sphere_scene_2() {
    run_object_scene(SPHERE_2);
}
void minicupi_scene_2() {
    run_object_scene(MINICUPI_2);
}
