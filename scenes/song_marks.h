// Where the song must stand for each scene to move on: every wait of the eleven scenes, in the
// order the show meets them. The scenes take their numbers from here, and greytide-syncs check
// follows a module through SCENE_MARKS to tell whether it carries the show to its end.
//
// A mark is met once song_row (or song_position) reads its value or more. A phase draws a frame
// and then tests, so it always shows at least one frame; a wait tests without drawing.
#pragma once

#include <cstdint>

// The title: waits for the song to get going, sharpens, smooths out, then holds.
constexpr int32_t TITLE_START_ROW = 2;
constexpr int32_t TITLE_SHARP_ROW = 48;
constexpr int32_t TITLE_SMOOTH_ROW = 61;
// The row-timed scenes (the title and the object scenes) hold their last frame until this row.
constexpr int32_t SCENE_LAST_ROW = 63;
// The object scenes: the second logo from this row on (scenes 3 to 6), no frame after the
// first that ends at the last frame row.
constexpr int32_t LOGO_CHANGE_ROW = 32;
constexpr int32_t LAST_FRAME_ROW = 61;
// The position-timed scenes.
constexpr int WINDOW_PHASE_COUNT = 4;
constexpr int32_t WINDOW_PHASE_END[WINDOW_PHASE_COUNT] = {7, 8, 9, 10};
constexpr int32_t ASTEROID_HOLD_POSITION = 13;  // then frames until a row, then a hold
constexpr int32_t ASTEROID_LAST_FRAME_ROW = 60;
constexpr int32_t TUBE_END_POSITION = 18;
constexpr int32_t GEAR_END_POSITION = 22;
constexpr int32_t END_TEXT_POSITION = 26;
constexpr int32_t SHOW_END_POSITION = 27;  // the last scene returns, and the show ends

enum class SongField : uint8_t { row, position };

struct SongMark {
    SongField field;
    int32_t at_least;
    bool frames;        // a phase that draws frames, else a wait that draws nothing
    const char* doing;  // what the scene shows until the mark
};

struct SceneMarks {
    const char* scene;
    int count;
    SongMark marks[WINDOW_PHASE_COUNT];
};

// The scenes in playing order, scene n at SCENE_MARKS[n - 1]: its name (its function's) and
// its marks. The one list of the scenes' names.
constexpr int SCENE_COUNT = 11;

// clang-format off
inline constexpr SceneMarks SCENE_MARKS[SCENE_COUNT] = {
    {"title_scene", 4, {{SongField::row, TITLE_START_ROW, false, "black screen"},
                        {SongField::row, TITLE_SHARP_ROW, true, "the title sharpens"},
                        {SongField::row, TITLE_SMOOTH_ROW, true, "the title smooths out"},
                        {SongField::row, SCENE_LAST_ROW, false, "the last title frame"}}},
    {"sphere_scene_1", 2, {{SongField::row, LAST_FRAME_ROW, true, "the sphere"},
                           {SongField::row, SCENE_LAST_ROW, false, "the last sphere frame"}}},
    {"minicupi_scene_1", 3, {{SongField::row, LOGO_CHANGE_ROW, true, "the cube, first logo"},
                             {SongField::row, LAST_FRAME_ROW, true, "the cube, second logo"},
                             {SongField::row, SCENE_LAST_ROW, false, "the last cube frame"}}},
    {"kukka_scene", 3, {{SongField::row, LOGO_CHANGE_ROW, true, "the flower, first logo"},
                        {SongField::row, LAST_FRAME_ROW, true, "the flower, second logo"},
                        {SongField::row, SCENE_LAST_ROW, false, "the last flower frame"}}},
    {"sphere_scene_2", 3, {{SongField::row, LOGO_CHANGE_ROW, true, "the sphere, first logo"},
                           {SongField::row, LAST_FRAME_ROW, true, "the sphere, second logo"},
                           {SongField::row, SCENE_LAST_ROW, false, "the last sphere frame"}}},
    {"minicupi_scene_2", 3, {{SongField::row, LOGO_CHANGE_ROW, true, "the cube, first logo"},
                             {SongField::row, LAST_FRAME_ROW, true, "the cube, second logo"},
                             {SongField::row, SCENE_LAST_ROW, false, "the last cube frame"}}},
    {"window_scene", 4, {{SongField::position, WINDOW_PHASE_END[0], true, "the first window"},
                         {SongField::position, WINDOW_PHASE_END[1], true, "the second window"},
                         {SongField::position, WINDOW_PHASE_END[2], true, "the third window"},
                         {SongField::position, WINDOW_PHASE_END[3], true, "all three windows"}}},
    {"asteroid_scene", 3, {{SongField::position, ASTEROID_HOLD_POSITION, true, "the asteroid"},
                           {SongField::row, ASTEROID_LAST_FRAME_ROW, true, "the asteroid"},
                           {SongField::row, SCENE_LAST_ROW, false, "the last asteroid frame"}}},
    {"tube_scene", 1, {{SongField::position, TUBE_END_POSITION, true, "the tube"}}},
    {"gear_scroller_scene", 1, {{SongField::position, GEAR_END_POSITION, true, "the gear"}}},
    {"gauge_scene", 2, {{SongField::position, END_TEXT_POSITION, true, "the gear over the pages"},
                        {SongField::position, SHOW_END_POSITION, true, "the gauge and the end text"}}},
};
// clang-format on
