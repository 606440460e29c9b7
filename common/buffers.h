// The long-lived buffers: every picture, palette and table that outlives a scene. The timeline
// owns them (it makes them before the music starts and releases them after the last scene);
// they are declared here, below everything that reads them, so that display, scenes and tools
// can name them without reaching up into the timeline.
#pragma once

#include <array>
#include <cstdint>

#include "common/types.h"

constexpr int TEXT_IMAGE_COUNT = 16;
constexpr int GREETING_IMAGE_COUNT = 5;
constexpr int LOGO_FRAME_COUNT = 4;
constexpr int BLUR_LEVEL_COUNT = 10;
constexpr int WINDOW_COUNT = 10;
constexpr int WINDOW_WIDTH = 80;
constexpr int WINDOW_HEIGHT = 50;
constexpr int WINDOW_PIXELS = WINDOW_WIDTH * WINDOW_HEIGHT;  // 4000
constexpr int SPACE_WIDTH = 640;
constexpr int SPACE_HEIGHT = 150;
constexpr int SPACE_PIXELS = SPACE_WIDTH * SPACE_HEIGHT;  // 96000

using WindowPixels = std::array<uint8_t, WINDOW_PIXELS>;  // 80x50 palette indices
using WindowImage = std::array<uint16_t, WINDOW_PIXELS>;  // 80x50 half-intensity RGB565
using SpaceImage = std::array<uint8_t, SPACE_PIXELS>;     // 640x150 palette indices

// The picture and palette into which pictures are read before they are converted. Start-up
// makes them; release_timeline_buffers releases them.
extern IndexFrame* staging_image;
extern Palette* staging_palette;

// Every long-lived buffer the timeline makes, once: X(type, name, count), a pointer `name` to
// `count` zeroed `type`s (arrays of more than one are made with new[]).
#define GREYTIDE_TIMELINE_BUFFERS(X)                                                           \
    X(HiColorImage, output_frame, 1)    /* composed and presented each frame */                \
    X(HiColorImage, converted_frame, 1) /* a 3D scene's IndexFrame converted to hi-colour */   \
    X(HiColorImage, overlay_image, 1)   /* the picture added onto frames */                    \
    X(HiColorImage, flash_image, 1)     /* white_flash only */                                 \
    X(HiColorImage, text_images, TEXT_IMAGE_COUNT)         /* for sync commands 16..31 */      \
    X(HiColorImage, greeting_images, GREETING_IMAGE_COUNT) /* sync commands 33..37 */          \
    X(HiColorImage, logo_frames, LOGO_FRAME_COUNT)         /* overlays of the object scenes */ \
    X(Palette, text_palette, 1)                                                                \
    X(Palette, logo_palette, 1)                                                                \
    X(IndexFrame, title_image, 1)                                                              \
    X(Palette, title_palette, 1)                                                               \
    X(IndexFrame, blur_levels, BLUR_LEVEL_COUNT) /* 0 least smoothed */                        \
    X(EnvTexture, tunnel_texture, 1)                                                           \
    X(Palette, tunnel_palette, 1)                                                              \
    X(TunnelTable, tunnel_table_3, 1) /* the window scene's tunnel */                          \
    X(TunnelTable, tunnel_table_5, 1) /* the gear scroller's tunnel */                         \
    X(WindowPixels, window_pixels, WINDOW_COUNT)                                               \
    X(Palette, window_palette, 1)                                                              \
    X(WindowImage, window_images, WINDOW_COUNT)                                                \
    X(SpaceImage, space_image, 1)                                                              \
    X(Palette, space_palette, 1)                                                               \
    X(HiColorImage, trail_frame, 1)                                                            \
    X(HiColorImage, scroll_image, 1)                                                           \
    X(IndexFrame, second_staging_image, 1)                                                     \
    X(Palette, second_staging_palette, 1)

#define GREYTIDE_DECLARE_BUFFER(type, name, count) extern type* name;
GREYTIDE_TIMELINE_BUFFERS(GREYTIDE_DECLARE_BUFFER)
#undef GREYTIDE_DECLARE_BUFFER

// Makes every buffer above except the staging pair, zeroed, and nothing else: what the
// timeline's preparation fills, for programs that fill the buffers they need themselves.
void make_timeline_buffers();
// Releases staging_image, staging_palette and every buffer above; the sync handler must be
// detached first, since it reads and writes them.
void release_timeline_buffers();
