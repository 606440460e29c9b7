/*
 * Keeps the one table of options shared by the three programs and reads argv against it. Each row
 * carries the program bits that take it; find_option matches a name or its old spelling against
 * those bits, and kind_rules pairs each value kind with the text messages use for it and a parser
 * that fills one member of OptionValue. read_command_line walks argv left to right and stops at
 * the first bad argument or at --help or --version, and options_help prints the same rows back for
 * --help. check_show_range is a separate check that callers run on the values read.
 */
#include "tools/command_line/option_table.h"

#include <climits>
#include <cstdio>

#include "core/timeline.h"
#include "tools/command_line/command_line.h"

namespace {

// The enumerators are distinct bits (1, 2, 4), so OR-ing them gives masks that OptionRow::taken_by
// tests with AND: HEADLESS is 6 (runner and recorder), ALL is 7.
constexpr unsigned PLAYER = static_cast<unsigned>(Program::player);
constexpr unsigned RUNNER = static_cast<unsigned>(Program::runner);
constexpr unsigned RECORDER = static_cast<unsigned>(Program::recorder);
constexpr unsigned ALL = PLAYER | RUNNER | RECORDER;
constexpr unsigned HEADLESS = RUNNER | RECORDER;

// The order of rows is both the --help order and the lookup order, since find_option returns the
// first row that spells the name and is taken by the program; the two --scene rows never clash
// because their masks, PLAYER and HEADLESS, share no bit.
constexpr OptionRow OPTIONS[] = {
    {"--dir", ValueKind::name, "DIR", ALL,
     "the folder of the show's files (vyssa.xm and data/); default: here", nullptr},
    {"--from", ValueKind::time, "TIME", ALL,
     "start at TIME: seconds (107.5) or minutes and seconds (1:47.5)", nullptr},
    {"--to", ValueKind::time, "TIME", HEADLESS, "end at TIME, written as --from", nullptr},
    {"--scene", ValueKind::scene, "N", PLAYER,
     "start on the first frame of scene N (1 to 11); also --scenes", "--scenes"},
    {"--scene", ValueKind::scenes, "A[-B]", HEADLESS, "only scenes A to B (1 to 11); also --scenes",
     "--scenes"},
    {"--key", ValueKind::time, "TIME", HEADLESS, "a key press at TIME (repeatable)", nullptr},
    {"--no-hicolor", ValueKind::flag, "", HEADLESS, "run as if the hi-colour mode were missing",
     nullptr},
    {"--hashes", ValueKind::name, "FILE", RUNNER,
     "one line per frame taken: its number and a 64-bit hash (- = stdout)", nullptr},
    {"--png", ValueKind::name, "DIR", RUNNER,
     "one PNG file per frame taken, DIR/frame-NNNNNN.png (DIR new or empty)", nullptr},
    {"--every", ValueKind::count, "N", RUNNER, "take every Nth frame of the range only", nullptr},
    {"--time-limit", ValueKind::time, "TIME", RUNNER,
     "end the run at the first retrace past TIME, status 124", nullptr},
    {"--scale", ValueKind::scale, "N", RECORDER, "each pixel becomes N x N", nullptr},
    {"--aspect", ValueKind::flag, "", RECORDER,
     "the 4:3 shape of the screen: each pixel 5 wide and 6 high", nullptr},
    {"--fps", ValueKind::frame_rate, "N[/D]", RECORDER,
     "N (or N/D) pictures a second, 1 to 1000, paced from the show's frames", nullptr},
    {"--pacing", ValueKind::pacing, "WAY", RECORDER,
     "with --fps: blend (mixed, the default) or nearest (the frame under the middle)", nullptr},
    {"--ffmpeg", ValueKind::name, "PROGRAM", RECORDER,
     "the ffmpeg to use (default: ffmpeg on PATH)", nullptr},
    {"--help", ValueKind::flag, "", ALL, "this text", nullptr},
    {"--version", ValueKind::flag, "", ALL, "the program's name and version", nullptr},
};

// A kind's message text and its parser; parse writes the OptionValue member of that kind and
// returns false when the text does not read.
struct ValueKindRules {
    const char* text;
    bool (*parse)(std::string_view text, OptionValue& value);
};

// The lambdas capture nothing, so each converts to the plain function pointer in ValueKindRules; a
// flag has no parser, and read_command_line never calls one for a flag row.
ValueKindRules kind_rules(ValueKind kind) {
    switch (kind) {
        case ValueKind::flag:
            return {"no value", nullptr};
        case ValueKind::time:
            return {"seconds (107.5) or m:ss.sss (1:47.5), up to 1000000 s",
                    [](std::string_view text, OptionValue& value) {
                        return parse_show_time(text, value.ticks);
                    }};
        case ValueKind::scene:
            return {"a scene, 1 to 11", [](std::string_view text, OptionValue& value) {
                        return parse_whole(text, 1, SCENE_COUNT, value.number);
                    }};
        case ValueKind::scenes:
            return {"a scene, 1 to 11, or scenes A-B with A <= B",
                    [](std::string_view text, OptionValue& value) {
                        return parse_scene_range(text, SCENE_COUNT, value.scenes);
                    }};
        case ValueKind::count:
            return {"a whole number, 1 or more", [](std::string_view text, OptionValue& value) {
                        return parse_whole(text, 1, LONG_MAX, value.number);
                    }};
        case ValueKind::scale:
            return {"a whole number, 1 to 8192", [](std::string_view text, OptionValue& value) {
                        return parse_whole(text, 1, MAX_PICTURE_SIDE, value.number);
                    }};
        case ValueKind::name:
            // The text is stored even when empty, but the false return then rejects the value.
            return {"a name, not empty", [](std::string_view text, OptionValue& value) {
                        value.text = text;
                        return !text.empty();
                    }};
        case ValueKind::frame_rate:
            return {"N or N/D pictures a second, 1 to 1000",
                    [](std::string_view text, OptionValue& value) {
                        return parse_frame_rate(text, value.rate);
                    }};
        case ValueKind::pacing:
            return {"blend or nearest", [](std::string_view text, OptionValue& value) {
                        // The exact pacing is the window's, one frame a refresh: no rate of
                        // pictures but the show's own.
                        const std::optional<platform::Pacing> way =
                            platform::pacing_from_name(std::string(text));
                        // An unknown name gives no value and fails in the same way as exact.
                        if (!way || *way == platform::Pacing::exact) return false;
                        value.pacing = *way;
                        return true;
                    }};
    }
    // Reached only for a value outside the enumerators; the empty text and null parser are never
    // used by read_command_line for a row of the table.
    return {"", nullptr};
}

// old_name is checked for nullptr first, since most rows have no earlier spelling.
bool spelt(const OptionRow& row, std::string_view name) {
    return name == row.name || (row.old_name != nullptr && name == row.old_name);
}

// The row of `name` (or of its old spelling) that `program` takes.
const OptionRow* find_option(std::string_view name, Program program) {
    for (const OptionRow& row : OPTIONS) {
        if (spelt(row, name) && row.taken_by(program)) return &row;
    }
    return nullptr;
}

// Whether `text` is the name of an option of any program.
bool names_an_option(std::string_view text) {
    for (const OptionRow& row : OPTIONS) {
        if (spelt(row, text)) return true;
    }
    return false;
}

}  // namespace

// The texts above name these.
static_assert(MAX_PICTURE_SIDE == 8192 && SCENE_COUNT == 11 && MAX_OPTION_SECONDS == 1'000'000 &&
              MAX_FRAME_RATE == 1000 && MIN_FRAME_RATE == 1);

const char* program_name(Program program) {
    switch (program) {
        case Program::player:
            return "greytide";
        case Program::runner:
            return "greytide-virtual";
        case Program::recorder:
            return "greytide-capture";
    }
    return "";
}

std::span<const OptionRow> option_table() {
    return OPTIONS;
}

const char* value_kind_text(ValueKind kind) {
    return kind_rules(kind).text;
}

std::optional<std::string> read_command_line(Program program, bool takes_operands, int argc,
                                             char** argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // With operands taken, an empty argument is an operand too, while a lone "-" starts with
        // '-' and so goes to find_option and fails as an unknown option.
        if (takes_operands && (argument.empty() || argument[0] != '-')) {
            line.operands.emplace_back(argument);
            continue;
        }
        const OptionRow* row = find_option(argument, program);
        // This is also where a plain word ends up when the program takes no operands, and where an
        // option of another program ends up, since find_option filters by program.
        if (row == nullptr) return "unknown option " + shown_argument(argument);
        // Spelt as given in the messages: an old spelling is named as the user wrote it.
        const std::string name(argument);
        if (row->kind == ValueKind::flag) {
            // The first --help or --version ends reading at once, so later arguments, even bad
            // ones, are never checked; neither flag is pushed into options.
            line.help = line.help || name == "--help";
            line.version = line.version || name == "--version";
            if (line.help || line.version) return std::nullopt;
            line.options.push_back({row, {}});
            continue;
        }
        // An option that needs a value but comes last, such as a final "--fps", fails here before
        // argv is read past its end.
        if (i + 1 == argc) return name + " needs a value";
        const std::string_view text = argv[++i];
        // An option where the value belongs was most likely meant as one: "--fps --to 5".
        if (names_an_option(text))
            return name + " needs a value, not the option " + std::string(text);
        OptionValue value;
        // The reason names the option as typed, the value through shown_argument, and in brackets
        // the kind's text, such as "a whole number, 1 or more" for --every.
        if (!kind_rules(row->kind).parse(text, value)) {
            return "bad value for " + name + ": " + shown_argument(text) + " (" +
                   value_kind_text(row->kind) + ")";
        }
        // The row pointer points into the static table, so it stays valid for the whole run.
        line.options.push_back({row, std::move(value)});
    }
    return std::nullopt;
}

std::string options_help(Program program) {
    std::string text;
    for (const OptionRow& row : OPTIONS) {
        if (!row.taken_by(program)) continue;
        std::string left = row.name;
        // A flag's value_name is "", so only its name is printed.
        if (*row.value_name != '\0') left += std::string(" ") + row.value_name;
        char line[200];
        // %-18s pads the left column to 18 characters so the help texts line up; a longer left
        // column pushes its help right, and snprintf cuts a line that would pass 199 characters.
        std::snprintf(line, sizeof line, "  %-18s %s\n", left.c_str(), row.help);
        text += line;
    }
    return text;
}

bool answered_help_or_version(const CommandLine& line, Program program, const char* name,
                              const char* usage_head) {
    // --help is checked first, although reading stops at the first of the two, so only one of them
    // is ever set.
    if (line.help) {
        std::printf("%s%s", usage_head, options_help(program).c_str());
        return true;
    }
    if (line.version) {
        print_version(name);
        return true;
    }
    return false;
}

std::optional<std::string> check_show_range(bool scene_given,
                                            const std::optional<platform::Ticks>& from,
                                            const std::optional<platform::Ticks>& to) {
    if (scene_given && (from || to)) return "--scene and --from/--to cannot be combined";
    // With no --from the start is taken as 0, so "--to 0" alone fails, and so does "--from 10 --to
    // 10", since the end must be strictly later.
    if (to && *to <= from.value_or(0)) return "--to must come after --from";
    return std::nullopt;
}
