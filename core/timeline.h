// The timeline: every long-lived buffer, the precalculation, and the eleven scenes in order.
// Each pointer is made by run_timeline before the music starts and released after the last scene.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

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

// Makes and reads everything, switches to hi-colour, starts the music, runs the scenes, releases.
void run_timeline();

// The one scene-start hook: told the number of each scene (1 to SCENE_COUNT, in playing order)
// as it begins, for the headless tools' scene ranges and the end-to-end tests' trace. None by
// default; nullptr detaches.
constexpr int SCENE_COUNT = 11;
using SceneObserver = void (*)(int scene);
void set_scene_observer(SceneObserver observer);

// Makes every buffer above, zeroed, and nothing else: what the preparation fills, for programs
// that fill the buffers they need themselves.
void make_timeline_buffers();
// The preparation alone: makes every buffer above, reads and converts the pictures, builds the
// blur levels and both tunnel tables. Needs staging_image and staging_palette (start-up's).
void prepare_timeline();
// Releases staging_image, staging_palette and every buffer above; the sync handler must be
// detached first, since it reads and writes them.
void release_timeline_buffers();
