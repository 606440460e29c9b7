// Scene 1: the title picture, smoothed along its rows, sharpening and smoothing again with the
// music rows. The ten smoothed levels are built once before the music starts.
#include "scenes/title_scene.h"

#include <algorithm>

#include "common/assets.h"
#include "common/buffers.h"
#include "common/pictures.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/music.h"
#include "scenes/song_marks.h"

// The level each frame shows, by sequence position: rising 0..9 with a step back at 3, 7 and 11.
int blur_sequence[BLUR_SEQUENCE_LENGTH] = {0, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6, 7, 8, 9};

namespace {

// The first and last ten bytes of the picture never change.
constexpr int SMOOTH_FIRST = 10;
constexpr int SMOOTH_LAST = SCREEN_PIXELS - 11;  // 63989

// One running-filter pass over the picture as a single line of bytes: each byte becomes the
// floor of the mean of its left neighbour, already smoothed in this pass, and its right
// neighbour, not yet touched. The values are palette indices, not colours.
void smooth_pass(IndexFrame& picture) {
    uint8_t* bytes = picture.data();
    unsigned left = bytes[SMOOTH_FIRST - 1];
    for (int k = SMOOTH_FIRST; k <= SMOOTH_LAST; ++k) {
        left = (left + bytes[k + 1]) >> 1;  // floor of the mean
        bytes[k] = static_cast<uint8_t>(left);
    }
}

// Four passes in one sweep, with the result of four smooth_pass calls. Pass p runs one byte
// behind pass p - 1 and takes its right neighbour from the byte that pass p - 1 has just made,
// so the four running values stay in registers, their chains of additions overlap, and only
// the last pass writes memory.
void smooth_four_passes(IndexFrame& picture) {
    uint8_t* bytes = picture.data();
    const unsigned first = bytes[SMOOTH_FIRST - 1];
    unsigned p0 = first, p1 = first, p2 = first, p3 = first;  // each pass's left neighbour
    // The passes start one after the other: passes 0 to 2 up to bytes 12, 11 and 10.
    p0 = (p0 + bytes[SMOOTH_FIRST + 1]) >> 1;
    p0 = (p0 + bytes[SMOOTH_FIRST + 2]) >> 1;
    p1 = (p1 + p0) >> 1;
    p0 = (p0 + bytes[SMOOTH_FIRST + 3]) >> 1;
    p1 = (p1 + p0) >> 1;
    p2 = (p2 + p1) >> 1;
    for (int k = SMOOTH_FIRST + 3; k <= SMOOTH_LAST; ++k) {
        p0 = (p0 + bytes[k + 1]) >> 1;  // pass 0 at k, from the untouched byte k + 1
        p1 = (p1 + p0) >> 1;            // pass 1 at k - 1
        p2 = (p2 + p1) >> 1;            // pass 2 at k - 2
        p3 = (p3 + p2) >> 1;            // pass 3 at k - 3
        bytes[k - 3] = static_cast<uint8_t>(p3);
    }
    // The passes end one after the other; the last byte's right neighbour never changes.
    const unsigned last = bytes[SMOOTH_LAST + 1];
    p1 = (p1 + last) >> 1;
    p2 = (p2 + p1) >> 1;
    p3 = (p3 + p2) >> 1;
    bytes[SMOOTH_LAST - 2] = static_cast<uint8_t>(p3);
    p2 = (p2 + last) >> 1;
    p3 = (p3 + p2) >> 1;
    bytes[SMOOTH_LAST - 1] = static_cast<uint8_t>(p3);
    p3 = (p3 + last) >> 1;
    bytes[SMOOTH_LAST] = static_cast<uint8_t>(p3);
}

// Holds the scene until the row differs from the one read at the start of the wait.
void wait_row_change() {
    read_song_position();
    const int32_t noted_row = song_row;
    do {
        read_song_position();
    } while (song_row == noted_row);
}

// One frame of a phase: the level at the sequence position, on the next row change.
void present_level(int level) {
    wait_row_change();
    if (!pictures_skipped) to_hicolor(blur_levels[level], *title_palette, *output_frame);
    present_frame(*output_frame);
}

}  // namespace

void build_blur_levels(IndexFrame& source, int stage_count, IndexFrame* levels) {
    for (int stage = 0; stage < stage_count; ++stage) {
        int passes = (stage + 1) * (stage + 1);
        for (; passes >= 4; passes -= 4) smooth_four_passes(source);
        for (; passes > 0; --passes) smooth_pass(source);
        levels[stage] = source;
    }
}

void title_scene() {
    constexpr int LAST_POSITION = BLUR_SEQUENCE_LENGTH - 1;

    do {
        read_song_position();
    } while (song_row < TITLE_START_ROW);
    read_song_position();
    int position = LAST_POSITION;

    // Only the palette is used: the levels were smoothed from this picture before the music.
    read_pcx(assets::TITLE, title_image->data(), title_palette->data(), SCREEN_PIXELS);

    // Sharpening, one frame a row, down the sequence to level 0.
    do {
        const int level = blur_sequence[position];
        position = std::max(position - 1, 0);
        present_level(level);
    } while (song_row < TITLE_SHARP_ROW);

    // Smoothing out, up the sequence to level 9.
    position = 0;
    do {
        const int level = blur_sequence[position];
        position = std::min(position + 1, LAST_POSITION);
        present_level(level);
    } while (song_row < TITLE_SMOOTH_ROW);

    // The logo that the next scene adds onto its frames.
    read_pcx(assets::LOGO_SCENE_TWO, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    to_hicolor(*staging_image, *staging_palette, *overlay_image);

    do {
        read_song_position();
    } while (song_row < SCENE_LAST_ROW);
}
