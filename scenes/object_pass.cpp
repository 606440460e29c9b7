#include "scenes/object_pass.h"

#include "common/buffers.h"
#include "common/pictures.h"
#include "common/stage.h"
#include "display/palette.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "music/music.h"
#include "scenes/working_set.h"

int step_angle(int angle, int step) {
    angle += step;
    return angle > 359 ? 0 : angle;
}

void show_object_frame(const HiColorImage& overlay, PixelOrder order) {
    if (!pictures_skipped) {
        to_hicolor(*index_frame, *env_palette, *converted_frame);
        compose_frame(*converted_frame, overlay, order);
    }
    present_frame(*output_frame);
    read_song_position();
}

void wait_for_row(int row) {
    do {
        read_song_position();
    } while (song_row < row);
}
