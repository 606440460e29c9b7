// The timeline: makes every long-lived buffer, reads and converts every picture, precalculates
// the blur levels and tunnel tables, then starts the music and runs the eleven scenes in order.
#include "core/timeline.h"

#include <cstdio>
#include <thread>

#include "core/lifecycle.h"
#include "core/sync.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "scenes/title_scene.h"
#include "scenes/tunnel.h"

HiColorImage* output_frame = nullptr;
HiColorImage* converted_frame = nullptr;
HiColorImage* overlay_image = nullptr;
HiColorImage* flash_image = nullptr;
HiColorImage* text_images = nullptr;
HiColorImage* greeting_images = nullptr;
HiColorImage* logo_frames = nullptr;
Palette* text_palette = nullptr;
Palette* logo_palette = nullptr;
IndexFrame* title_image = nullptr;
Palette* title_palette = nullptr;
IndexFrame* blur_levels = nullptr;
EnvTexture* tunnel_texture = nullptr;
Palette* tunnel_palette = nullptr;
TunnelTable* tunnel_table_3 = nullptr;
TunnelTable* tunnel_table_5 = nullptr;
WindowPixels* window_pixels = nullptr;
Palette* window_palette = nullptr;
WindowImage* window_images = nullptr;
SpaceImage* space_image = nullptr;
Palette* space_palette = nullptr;
HiColorImage* trail_frame = nullptr;
HiColorImage* scroll_image = nullptr;
IndexFrame* second_staging_image = nullptr;
Palette* second_staging_palette = nullptr;

// Every buffer starts zeroed, so a picture that cannot be read leaves black, never garbage.
void make_timeline_buffers() {
    output_frame = new HiColorImage();
    converted_frame = new HiColorImage();
    overlay_image = new HiColorImage();
    flash_image = new HiColorImage();
    text_images = new HiColorImage[TEXT_IMAGE_COUNT]();
    greeting_images = new HiColorImage[GREETING_IMAGE_COUNT]();
    logo_frames = new HiColorImage[LOGO_FRAME_COUNT]();
    text_palette = new Palette();
    logo_palette = new Palette();
    title_image = new IndexFrame();
    title_palette = new Palette();
    blur_levels = new IndexFrame[BLUR_LEVEL_COUNT]();
    tunnel_texture = new EnvTexture();
    tunnel_palette = new Palette();
    tunnel_table_3 = new TunnelTable();
    tunnel_table_5 = new TunnelTable();
    window_pixels = new WindowPixels[WINDOW_COUNT]();
    window_palette = new Palette();
    window_images = new WindowImage[WINDOW_COUNT]();
    space_image = new SpaceImage();
    space_palette = new Palette();
    trail_frame = new HiColorImage();
    scroll_image = new HiColorImage();
    second_staging_image = new IndexFrame();
    second_staging_palette = new Palette();
}

namespace {

template <typename T>
void release(T*& buffer) {
    delete buffer;
    buffer = nullptr;
}

template <typename T>
void release_array(T*& buffers) {
    delete[] buffers;
    buffers = nullptr;
}

}  // namespace

void release_timeline_buffers() {
    release(staging_image);
    release(staging_palette);
    release(output_frame);
    release(converted_frame);
    release(overlay_image);
    release(flash_image);
    release_array(text_images);
    release_array(greeting_images);
    release_array(logo_frames);
    release(text_palette);
    release(logo_palette);
    release(title_image);
    release(title_palette);
    release_array(blur_levels);
    release(tunnel_texture);
    release(tunnel_palette);
    release(tunnel_table_3);
    release(tunnel_table_5);
    release_array(window_pixels);
    release(window_palette);
    release_array(window_images);
    release(space_image);
    release(space_palette);
    release(trail_frame);
    release(scroll_image);
    release(second_staging_image);
    release(second_staging_palette);
}

namespace {

// Reads a full-screen picture into staging_image and converts it through the palette it
// brought. A picture that cannot be read leaves staging_image and `palette` as they were, so
// the conversion repeats the picture read before it.
void read_and_convert(const char* file_name, Palette& palette, HiColorImage& target) {
    read_pcx(file_name, staging_image->data(), palette.data(), SCREEN_PIXELS);
    to_hicolor(*staging_image, palette, target);
}

void read_pictures() {
    char name[32];
    // Every read replaces window_palette: the last picture's palette serves all ten.
    for (int k = 1; k <= WINDOW_COUNT; ++k) {
        std::snprintf(name, sizeof name, "data\\win_%02d.pcx", k);
        read_pcx(name, window_pixels[k - 1].data(), window_palette->data(), WINDOW_PIXELS);
    }
    convert_window_images();
    for (int k = 1; k <= GREETING_IMAGE_COUNT; ++k) {
        std::snprintf(name, sizeof name, "data\\greet_%02d.pcx", k);
        read_and_convert(name, *text_palette, greeting_images[k - 1]);
    }
    for (int k = 1; k <= TEXT_IMAGE_COUNT; ++k) {
        std::snprintf(name, sizeof name, "data\\txt_%02d.pcx", k);
        read_and_convert(name, *text_palette, text_images[k - 1]);
    }
    for (int k = 1; k <= LOGO_FRAME_COUNT; ++k) {
        std::snprintf(name, sizeof name, "data\\ravoth_%d.pcx", k);
        read_and_convert(name, *logo_palette, logo_frames[k - 1]);
    }
    read_pcx("data\\texture8.pcx", tunnel_texture->data(), tunnel_palette->data(),
             ENV_TEXTURE_SIZE);
    read_pcx("data\\title.pcx", staging_image->data(), staging_palette->data(), SCREEN_PIXELS);
    *title_image = *staging_image;
}

// The two tables are independent and touch nothing else, so the type-5 table is built on a
// second thread while this one builds the type-3 table.
void build_tunnel_tables() {
    std::thread type_5([] { build_tunnel_table(*tunnel_table_5, 5); });
    build_tunnel_table(*tunnel_table_3, 3);
    type_5.join();
}

SceneObserver scene_observer = nullptr;

void run_scenes() {
    static constexpr void (*SCENES[SCENE_COUNT])() = {
        title_scene,    sphere_scene_1,      minicupi_scene_1, kukka_scene,
        sphere_scene_2, minicupi_scene_2,    window_scene,     asteroid_scene,
        tube_scene,     gear_scroller_scene, gauge_scene};
    for (int scene = 1; scene <= SCENE_COUNT; ++scene) {
        if (scene_observer != nullptr) scene_observer(scene);
        SCENES[scene - 1]();
    }
}

}  // namespace

void set_scene_observer(SceneObserver observer) {
    scene_observer = observer;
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
