#include "tests/scenes/scene_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/buffers.h"
#include "common/stage.h"
#include "core/sync.h"
#include "display/display.h"
#include "display/palette.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"
#include "music/devices.h"
#include "music/music.h"
#include "scenes/tunnel.h"
#include "scenes/working_set.h"
#include "tests/support/files.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/r3d_writer.h"

namespace fs = std::filesystem;

XmModule test_song(int positions, int rows, int speed, int bpm) {
    XmModule song;
    song.channels = 3;  // 0: syncs and jumps, 1: speed, 2: tempo
    song.speed = speed;
    song.bpm = bpm;
    for (int p = 0; p < positions; ++p) {
        song.patterns.emplace_back(rows, song.channels);
        song.order.push_back(static_cast<uint8_t>(p));
    }
    XmInstrument silent;
    silent.name = "silent";
    song.instruments.push_back(silent);
    return song;
}

void add_sync(XmModule& song, int position, int row, int value) {
    XmCell& cell = song.patterns[song.order[position]].at(row, 0);
    cell.effect = XM_EFFECT_W;
    cell.param = static_cast<uint8_t>(value);
}

void add_jump(XmModule& song, int position, int row, int target) {
    XmCell& cell = song.patterns[song.order[position]].at(row, 0);
    cell.effect = XM_EFFECT_POSITION_JUMP;
    cell.param = static_cast<uint8_t>(target);
}

void add_tempo(XmModule& song, int position, int row, int speed, int bpm) {
    XmPattern& pattern = song.patterns[song.order[position]];
    pattern.at(row, 1) = {XM_NOTE_NONE, 0, 0, XM_EFFECT_SPEED_TEMPO, static_cast<uint8_t>(speed)};
    pattern.at(row, 2) = {XM_NOTE_NONE, 0, 0, XM_EFFECT_SPEED_TEMPO, static_cast<uint8_t>(bpm)};
}

Palette distinct_palette() {
    Palette palette{};
    for (int n = 0; n < 256; ++n) {
        palette[3 * n] = static_cast<uint8_t>((n & 15) << 2);
        palette[3 * n + 1] = static_cast<uint8_t>(((n >> 4) & 15) << 2);
        palette[3 * n + 2] = static_cast<uint8_t>(((n * 5) & 15) << 2);
    }
    return palette;
}

std::vector<uint8_t> block_texture() {
    std::vector<uint8_t> texture(ENV_TEXTURE_SIZE);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u)
            texture[v * 256 + u] = static_cast<uint8_t>(u / 16 + v / 16 * 16);
    }
    return texture;
}

std::vector<uint8_t> pattern_pixels(int width, int height, int seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(x * 3 + y * 5 + seed * 7);
        }
    }
    return pixels;
}

HiColorImage pattern_image(int seed) {
    HiColorImage image;
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        const int r = (i * 7 + seed) & 15;
        const int g = (i / SCREEN_WIDTH * 3 + i + seed) & 31;
        const int b = (i * 5 + seed * 3) & 15;
        image[i] = static_cast<uint16_t>(r << 11 | g << 5 | b);
    }
    return image;
}

HiColorImage add_images(const HiColorImage& a, const HiColorImage& b) {
    HiColorImage sum;
    for (int i = 0; i < SCREEN_PIXELS; ++i) sum[i] = static_cast<uint16_t>(a[i] + b[i]);
    return sum;
}

HiColorImage add_images(const HiColorImage& a, const HiColorImage& b, const HiColorImage& c) {
    return add_images(add_images(a, b), c);
}

HiColorImage reversed(const HiColorImage& image) {
    HiColorImage turned;
    for (int i = 0; i < SCREEN_PIXELS; ++i) turned[i] = image[SCREEN_PIXELS - 1 - i];
    return turned;
}

HiColorImage filled(uint16_t colour) {
    HiColorImage image;
    image.fill(colour);
    return image;
}

HiColorImage converted(const uint8_t* pixels, const Palette& palette) {
    HiColorImage image;
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        const int p = pixels[i] * 3;
        image[i] = half_intensity(palette[p], palette[p + 1], palette[p + 2]);
    }
    return image;
}

int first_difference(const HiColorImage& a, const HiColorImage& b) {
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        if (a[i] != b[i]) return i;
    }
    return -1;
}

void SceneTest::SetUp() {
    old_directory_ = fs::current_path();
    directory_ = new_scratch_folder();
    ASSERT_FALSE(directory_.empty());
    fs::create_directory(directory_ / "data");
    fs::current_path(directory_);

    platform::set_machine(&machine);
    machine.set_frame_sink([this](const platform::Frame& frame) {
        HiColorImage& image = frames.emplace_back();
        std::memcpy(image.data(), frame.display.memory, sizeof image);
    });
    ASSERT_EQ(set_hicolor_mode(), 0);

    viewer_distance = 1300;
    spin_step = 768;
    wire_enabled = 1;
    fill_enabled = 1;
    envmap_enabled = 1;
    window_index = 0;
    object_angle = 0;
    tunnel_offset = 0;

    staging_image = new IndexFrame();
    staging_palette = new Palette();
    make_timeline_buffers();
}

void SceneTest::TearDown() {
    if (music_running_) stop_music();
    release_object_working_set();
    release_timeline_buffers();
    platform::set_interrupt_hook(nullptr);
    platform::set_machine(nullptr);
    fs::current_path(old_directory_);
    fs::remove_all(directory_);
}

void SceneTest::start_song(const XmModule& song) {
    ASSERT_TRUE(write_xm_file(song, "test.xm").ok());
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    setup_music();
    load_music("test.xm");
    start_music();
    set_sync_callback(sync_handler);
    music_running_ = true;
}

void SceneTest::play_until(int position, int row) {
    do {
        read_song_position();
    } while (song_position < position || (song_position == position && song_row < row));
}

void SceneTest::write_object(const std::string& name, int size) {
    const int s = size / 2;
    std::vector<R3dVertex> vertices = {{s, s / 4, 0, 10, 20},
                                       {-s / 2, s, s / 3, 60, 90},
                                       {-s / 3, -s, s / 5, 120, 30},
                                       {s / 5, -s / 6, -s, 90, 120}};
    std::vector<R3dFace> faces = {{{0, 1, 2}}, {{0, 3, 1}}, {{0, 2, 3}}, {{1, 3, 2}}};
    // Every face wound the same way round as seen from outside.
    for (R3dFace& face : faces) {
        const R3dVertex& a = vertices[face.corner[0]];
        const R3dVertex& b = vertices[face.corner[1]];
        const R3dVertex& c = vertices[face.corner[2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        double cx = 0, cy = 0, cz = 0;
        for (const R3dVertex& v : vertices) {
            cx += v.x / 4.0;
            cy += v.y / 4.0;
            cz += v.z / 4.0;
        }
        if (nx * (a.x - cx) + ny * (a.y - cy) + nz * (a.z - cz) < 0)
            std::swap(face.corner[1], face.corner[2]);
    }
    ASSERT_TRUE(write_r3d("data/" + name, vertices, faces).ok());
}

void SceneTest::write_empty_object(const std::string& name) {
    ASSERT_TRUE(write_r3d("data/" + name, {{0, 0, 0, 1, 1}}, {}).ok());
}

void SceneTest::write_picture(const std::string& name, const std::vector<uint8_t>& pixels,
                              int width, int height, const Palette& palette) {
    ASSERT_TRUE(write_pcx("data/" + name, pixels.data(), width, height, palette).ok());
}

void SceneTest::write_texture(const std::string& name, const Palette& palette) {
    write_picture(name, block_texture(), 256, 256, palette);
}

void SceneTest::flush_frame() {
    platform::machine().wait_retrace();
}

std::vector<HiColorImage> SceneTest::presented_since(size_t before) {
    flush_frame();
    return std::vector<HiColorImage>(frames.begin() + static_cast<long>(before) + 1, frames.end());
}

HiColorImage SceneTest::reference_frame(int angle_x, int angle_y, int angle_z, int distance) {
    const int32_t saved = viewer_distance;
    viewer_distance = distance;
    run_object_pipeline(angle_x, angle_y, angle_z);
    viewer_distance = saved;
    HiColorImage image;
    to_hicolor(*index_frame, *env_palette, image);
    return image;
}
