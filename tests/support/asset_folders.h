// Small asset folders and ways to run the whole program on them: as the headless runner (a
// program of its own) or in a child process of the test.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "platform/virtual_machine.h"
#include "tests/support/run.h"
#include "tools/formats/xm_writer.h"

// A silent module of `pattern_count` empty 64-row patterns played in `order`, with the sync
// value `sync_value` (effect W) on each of `sync_rows` of every pattern.
XmModule make_test_module(int speed, int bpm, const std::vector<uint8_t>& order, int pattern_count,
                          const std::vector<int>& sync_rows, uint8_t sync_value = 0);

// The title picture of the test folders: noise through a palette whose 256 colours all stay
// distinct in half intensity, so every blur level converts to a picture of its own.
const IndexFrame& test_title_picture();
const Palette& test_title_palette();
// The logo of the test folders ("ravother.pcx").
const IndexFrame& test_logo_picture();
const Palette& test_logo_palette();

// Writes a 320x200 picture as the PCX file `path`; aborts when it cannot.
void write_picture(const std::string& path, const IndexFrame& picture, const Palette& palette);

// A fresh empty folder. Folders made by the test program are removed when it ends.
std::string make_empty_folder();

// A fresh folder holding `module` as "vyssa.xm" and in data\ a small cube as each of the seven
// objects, the test title picture as "title.pcx" and a logo as "ravother.pcx". Other pictures
// are missing, which the presentation tolerates.
std::string make_asset_folder(const XmModule& module);

// greytide-virtual with `options`, on the folder `folder`, without standard input.
ToolRun run_virtual(const std::string& folder, const std::string& options);

// Inside a child of the test program: `folder` as the current folder and a virtual machine of
// the child's own, with the virtual sound device; the child ends with status 3 when the folder
// cannot be entered.
platform::VirtualMachine& machine_in(const std::string& folder);

// The end line for a song standing at `position`, `pattern`, `row`.
std::string end_line(int position, int pattern, int row);

// The sound-card line of the virtual audio device without an output file.
extern const char* const VIRTUAL_SOUND_CARD_LINE;
