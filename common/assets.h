// The presentation's files, by the names the asset generator writes them under and the
// presentation opens them by, and where the window scene's openings stand: each written once,
// for the generator and the scenes alike.
//
// Names are DOS names, as the presentation opens them (platform/files.h): the pictures and
// objects stand in data\, the module in the current directory. The generator writes
// in_data(name) inside its data/ folder.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/buffers.h"

namespace assets {

constexpr const char* SONG = "vyssa.xm";

// Full-screen pictures.
constexpr const char* PRECALCULATING = "data\\precatxt.pcx";  // shown while tables are made
constexpr const char* TITLE = "data\\title.pcx";
constexpr const char* LOGO_SCENE_TWO = "data\\ravother.pcx";
constexpr const char* END_TEXT = "data\\endtext.pcx";
constexpr const char* SCROLLER_TOP = "data\\skrolli2.pcx";     // the gear scroller's strip,
constexpr const char* SCROLLER_BOTTOM = "data\\skrolli3.pcx";  // in two screens
constexpr const char* SPACE = "data\\avaruus.pcx";             // the asteroid's 640x150 panorama

// Textures and environment maps, 256x256.
constexpr const char* TUNNEL_PLATES = "data\\texture8.pcx";
constexpr const char* TUNNEL_CAUSTICS = "data\\texture9.pcx";
constexpr const char* ENV_CHROME = "data\\env-2.pcx";
constexpr const char* ENV_RIPPLE = "data\\env-3.pcx";
constexpr const char* ENV_BRUSHED = "data\\env-4.pcx";
constexpr const char* GRID = "data\\grid.pcx";
constexpr const char* GAUGE = "data\\guage.pcx";

// The window scene's full-screen frames, one a phase: the openings of WINDOW_SLOTS they leave
// (WindowPhase in scenes/window_scene.cpp).
constexpr const char* WINDOW_FRAMES[4] = {"data\\ikkuna.pcx", "data\\ikkuna2.pcx",
                                          "data\\ikkuna3.pcx", "data\\ikkunaa.pcx"};

// Objects.
constexpr const char* SPHERE = "data\\sphere.r3d";
constexpr const char* CUBE = "data\\minicupi.r3d";
constexpr const char* FLOWER = "data\\kukka.r3d";
constexpr const char* ASTEROID = "data\\asteroid.r3d";
constexpr const char* TUBE = "data\\putki.r3d";
constexpr const char* GEAR = "data\\ratas.r3d";
constexpr const char* GAUGE_NEEDLE = "data\\q.r3d";

// The numbered pictures, `number` from 1: the window views (WINDOW_COUNT, 80x50), the text
// pages (TEXT_IMAGE_COUNT), the greetings (GREETING_IMAGE_COUNT) and the logo's frames
// (LOGO_FRAME_COUNT).
inline std::string numbered(const char* format, int number) {
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    return name;
}
inline std::string window_view(int number) {
    return numbered("data\\win_%02d.pcx", number);
}
inline std::string text_page(int number) {
    return numbered("data\\txt_%02d.pcx", number);
}
inline std::string greeting(int number) {
    return numbered("data\\greet_%02d.pcx", number);
}
inline std::string logo_frame(int number) {
    return numbered("data\\ravoth_%d.pcx", number);
}

// The file name inside data\ of a name above: "data\\title.pcx" -> "title.pcx".
inline std::string in_data(std::string_view dos_name) {
    constexpr std::string_view DATA = "data\\";
    if (dos_name.substr(0, DATA.size()) == DATA) dos_name.remove_prefix(DATA.size());
    return std::string(dos_name);
}

}  // namespace assets

// Top-left corner of an opening of the window scene's frames, in screen pixels; each opening
// covers WINDOW_WIDTH x WINDOW_HEIGHT, inside the screen.
struct WindowSlot {
    int column;
    int row;
};
constexpr WindowSlot WINDOW_SLOTS[3] = {{8, 14}, {224, 73}, {60, 118}};
