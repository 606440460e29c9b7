// The one table of the options of the player (greytide), the runner (greytide-virtual) and the
// recorder (greytide-capture): each option's name, the kind of value it takes, the programs
// that take it and its line of help. Every program reads its command line through
// read_command_line and prints its options in --help from the table, and the manual pages in
// dist/man are checked against it, so an option means one thing and is written one way.
//
// Each kind of value has one parser (tools/command_line/option_values.h), the same in every
// program. A bad option or value is a reason, one line; each program prints it its own way.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"
#include "tools/command_line/option_values.h"

// The programs with a table of options, as bits so that a row names several.
enum class Program : unsigned { player = 1, runner = 2, recorder = 4 };

// The name the program goes by, in its messages and its manual page.
const char* program_name(Program program);

enum class ValueKind {
    flag,        // no value
    time,        // seconds or m:ss.sss (parse_show_time)
    scene,       // one scene, 1 to SCENE_COUNT
    scenes,      // A or A-B, 1 to SCENE_COUNT (parse_scene_range)
    count,       // a whole number, 1 or more
    scale,       // a whole number, 1 to MAX_PICTURE_SIDE
    name,        // a file or folder name, not empty
    frame_rate,  // N or N/D pictures a second (parse_frame_rate)
    pacing,      // blend or nearest: the pacings of pictures at another rate
};

// A picture at most this many pixels a side, which encoders and players still take.
constexpr long MAX_PICTURE_SIDE = 8192;

// A value as its kind's parser read it; only the member of the option's kind is set.
struct OptionValue {
    platform::Ticks ticks = 0;  // time
    long number = 0;            // scene, count, scale
    SceneRange scenes;          // scenes
    FrameRate rate;             // frame_rate
    platform::Pacing pacing = platform::Pacing::blend;
    std::string text;  // name: as given
};

struct OptionRow {
    const char* name;  // "--from"
    ValueKind kind;
    const char* value_name;  // the value as --help and the manual page write it; "" for a flag
    unsigned programs;       // Program bits
    const char* help;        // the line of --help
    const char* old_name;    // an earlier spelling, still read; nullptr for none

    bool taken_by(Program program) const {
        return (programs & static_cast<unsigned>(program)) != 0;
    }
};

// Every option of the three programs, in the order --help lists them. A name has one row per
// meaning: the player's --scene is where it starts, the tools' a range of frames.
std::span<const OptionRow> option_table();

// What a value of `kind` is, as a message says it: "seconds (107.5) or m:ss.sss (1:47.5) ...".
const char* value_kind_text(ValueKind kind);

// An option as given on the command line, its value read.
struct GivenOption {
    const OptionRow* row;
    OptionValue value;
    bool is(const char* name) const { return std::string_view(row->name) == name; }
};

struct CommandLine {
    bool help = false;                  // --help came: nothing after it was read
    bool version = false;               // --version came: nothing after it was read
    std::vector<GivenOption> options;   // in the order given
    std::vector<std::string> operands;  // the arguments that are not options (when taken)
};

// Reads argv[1..argc) for `program`: options of the table, and with `takes_operands` the
// arguments that do not start with '-'. Nothing when they all read; else the reason for the
// first that does not, one line with every argument shown by shown_argument.
std::optional<std::string> read_command_line(Program program, bool takes_operands, int argc,
                                             char** argv, CommandLine& line);

// The lines of --help that list the options of `program`, from the table.
std::string options_help(Program program);

// Answers what the command line asked for, if it asked: --help (`usage_head`, then the lines
// of options_help) or --version (`name` and the version). Whether it did.
bool answered_help_or_version(const CommandLine& line, Program program, const char* name,
                              const char* usage_head);

// A start or range of the show: a scene (or scenes) and a time range exclude each other, and a
// range ends after it starts. Nothing when they hold; else the reason.
std::optional<std::string> check_show_range(bool scene_given,
                                            const std::optional<platform::Ticks>& from,
                                            const std::optional<platform::Ticks>& to);
