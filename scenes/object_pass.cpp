#include "scenes/object_pass.h"

#include "core/stage.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"
#include "music/music.h"

int step_angle(int angle, int step) {
    angle += step;
    return angle > 359 ? 0 : angle;
}

void clear_index_frame() {
    index_frame->fill(0);
}

void project_and_order_faces() {
    project_object();
    shade_object();
    cull_faces();
    if (visible_count > 0) sort_faces();
}

void render_object() {
    project_and_order_faces();
    draw_faces();
}

void wait_for_row(int row) {
    do {
        read_song_position();
    } while (song_row < row);
}
