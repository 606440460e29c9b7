// The long-lived buffers: one pointer each, null until made. Plain pointers, so that nothing
// is torn down by static destructors when the program exits from inside the music's delivery.
#include "common/buffers.h"

IndexFrame* staging_image = nullptr;
Palette* staging_palette = nullptr;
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
