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

extern HiColorImage* output_frame;     // composed and presented each frame
extern HiColorImage* converted_frame;  // a 3D scene's IndexFrame converted to hi-colour
extern HiColorImage* overlay_image;    // the picture added onto frames
extern HiColorImage* flash_image;      // white_flash only
extern HiColorImage* text_images;      // TEXT_IMAGE_COUNT pictures for sync commands 16..31
extern HiColorImage* greeting_images;  // GREETING_IMAGE_COUNT pictures for sync commands 33..37
extern HiColorImage* logo_frames;      // LOGO_FRAME_COUNT overlays of the object scenes
extern Palette* text_palette;
extern Palette* logo_palette;
extern IndexFrame* title_image;
extern Palette* title_palette;
extern IndexFrame* blur_levels;  // BLUR_LEVEL_COUNT levels, 0 least smoothed
extern EnvTexture* tunnel_texture;
extern Palette* tunnel_palette;
extern TunnelTable* tunnel_table_3;  // the window scene's tunnel
extern TunnelTable* tunnel_table_5;  // the gear scroller's tunnel
extern WindowPixels* window_pixels;  // WINDOW_COUNT pictures
extern Palette* window_palette;
extern WindowImage* window_images;  // WINDOW_COUNT pictures
extern SpaceImage* space_image;
extern Palette* space_palette;
extern HiColorImage* trail_frame;
extern HiColorImage* scroll_image;
extern IndexFrame* second_staging_image;
extern Palette* second_staging_palette;

// Makes every buffer above except the staging pair, zeroed, and nothing else: what the
// timeline's preparation fills, for programs that fill the buffers they need themselves.
void make_timeline_buffers();
// Releases staging_image, staging_palette and every buffer above; the sync handler must be
// detached first, since it reads and writes them.
void release_timeline_buffers();
