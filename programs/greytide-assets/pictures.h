// Every picture of the show, made in memory. Each maker returns finished pictures with their
// file names inside data/; the sizes are the ones the scenes read (320x200 screens, 80x50
// windows, 256x256 textures, the 640x150 space panorama).
#pragma once

#include <vector>

#include "common/assets.h"
#include "programs/greytide-assets/canvas.h"

// The shared colour ramps of the show: a grey, cold sea-and-steel look.
extern const Ramp RAMP_STEEL;  // blue-grey plates and frames
extern const Ramp RAMP_SEA;    // green-grey water
extern const Ramp RAMP_ICE;    // pale cold white, for letters
extern const Ramp RAMP_AMBER;  // the one warm light: the lighthouse lamp

// The palette of overlays and screens: STEEL, SEA, ICE, AMBER at 64 steps each.
Palette overlay_palette();

Picture finish_four_ramps(const char* name, const Canvas& canvas);
Picture finish_single_ramp(const char* name, const Canvas& canvas, const Ramp& ramp);

// precatxt, title, ravother, ravoth_1..4, txt_01..16, greet_01..05, endtext.
std::vector<Picture> make_screen_pictures();
// win_01..10 and the window-scene frames ikkuna, ikkuna2, ikkuna3, ikkunaa.
std::vector<Picture> make_window_pictures();
// texture8, texture9, env-2, env-3, env-4, grid, guage, avaruus, skrolli2, skrolli3.
std::vector<Picture> make_texture_pictures();

// The program's icon for desktop menus, 128x128 through overlay_palette(); not part of data/.
Picture make_icon();

// The sixteen text pages and five greetings, in show order (one string a line).
extern const std::vector<std::vector<const char*>> TEXT_PAGES;
extern const std::vector<std::vector<const char*>> GREETINGS;
