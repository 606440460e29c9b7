// The timeline: makes every long-lived buffer, reads and converts every picture, precalculates
// the blur levels and tunnel tables, then starts the music and runs the eleven scenes in order.
#include "core/timeline.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "common/assets.h"
#include "common/buffers.h"
#include "core/sync.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "scenes/title_scene.h"
#include "scenes/tunnel.h"

namespace {

// Reads a full-screen picture into staging_image and converts it through the palette it
// brought. A picture that cannot be read leaves staging_image and `palette` as they were, so
// the conversion repeats the picture read before it.
void read_and_convert(const char* file_name, Palette& palette, HiColorImage& target) {
    read_pcx(file_name, staging_image->data(), palette.data(), SCREEN_PIXELS);
    to_hicolor(*staging_image, palette, target);
}

void read_pictures() {
    // Every read replaces window_palette: the last picture's palette serves all ten.
    for (int k = 1; k <= WINDOW_COUNT; ++k) {
        read_pcx(assets::window_view(k).c_str(), window_pixels[k - 1].data(),
                 window_palette->data(), WINDOW_PIXELS);
    }
    convert_window_images();
    for (int k = 1; k <= GREETING_IMAGE_COUNT; ++k)
        read_and_convert(assets::greeting(k).c_str(), *text_palette, greeting_images[k - 1]);
    for (int k = 1; k <= TEXT_IMAGE_COUNT; ++k)
        read_and_convert(assets::text_page(k).c_str(), *text_palette, text_images[k - 1]);
    for (int k = 1; k <= LOGO_FRAME_COUNT; ++k)
        read_and_convert(assets::logo_frame(k).c_str(), *logo_palette, logo_frames[k - 1]);
    read_pcx(assets::TUNNEL_PLATES, tunnel_texture->data(), tunnel_palette->data(),
             ENV_TEXTURE_SIZE);
    read_pcx(assets::TITLE, staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    *title_image = *staging_image;
}

// The two tables are independent and touch nothing else, so the type-5 table is built on a
// second thread while this one builds the type-3 table.
void build_tunnel_tables() {
    std::thread type_5([] { build_tunnel_table(*tunnel_table_5, 5); });
    build_tunnel_table(*tunnel_table_3, 3);
    type_5.join();
}

SceneObserver scene_observer;

void run_scenes() {
    static constexpr void (*SCENES[SCENE_COUNT])() = {
        title_scene,    sphere_scene_1,      minicupi_scene_1, kukka_scene,
        sphere_scene_2, minicupi_scene_2,    window_scene,     asteroid_scene,
        tube_scene,     gear_scroller_scene, gauge_scene};
    for (int scene = 1; scene <= SCENE_COUNT; ++scene) {
        if (scene_observer) scene_observer(scene);
        SCENES[scene - 1]();
    }
}

}  // namespace

void set_scene_observer(SceneObserver observer) {
    scene_observer = std::move(observer);
}

void prepare_timeline() {
    make_timeline_buffers();
    read_pictures();
    build_blur_levels(*title_image, BLUR_LEVEL_COUNT, blur_levels);
    build_tunnel_tables();
}

void run_timeline() {
    prepare_timeline();

    // The switch: hi-colour (its status is not looked at), music, then the sync commands.
    set_hicolor_mode();
    start_music();
    set_sync_callback(sync_handler);

    run_scenes();

    // The handler copies from and into these buffers: it lets go of them before they go.
    set_sync_callback(nullptr);
    release_timeline_buffers();
}
