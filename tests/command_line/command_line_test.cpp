// Every tool's command line follows one convention: --help prints the usage on standard output
// with status 0, --version prints the name and version, and a bad option or value prints one
// line and the hint on standard error with status 2, and makes nothing. A tool with a command
// line adds its name to TOOLS and its bad options to BAD_OPTIONS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "tests/support/pattern.h"
#include "tests/support/run.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/frame_range.h"

namespace fs = std::filesystem;

namespace {

const char* const TOOLS[] = {"greytide-virtual", "greytide-capture", "greytide-assets", "greytide"};

struct BadOption {
    const char* tool;
    std::vector<std::string> arguments;
    std::string reason;  // the start of what follows "TOOL: " on the line
};

const BadOption BAD_OPTIONS[] = {
    {"greytide-virtual", {"--bogus"}, "unknown option '--bogus'"},
    {"greytide-virtual", {"--key"}, "--key needs a value"},
    {"greytide-virtual", {"--key", "soon"}, "bad value for --key: 'soon'"},
    {"greytide-virtual", {"--from", "-1"}, "bad value for --from: '-1'"},
    {"greytide-virtual", {"--to", "nan"}, "bad value for --to: 'nan'"},
    {"greytide-virtual", {"--time-limit", "1e7"}, "bad value for --time-limit: '1e7'"},
    {"greytide-virtual", {"--every", "0"}, "bad value for --every: '0'"},
    {"greytide-virtual",
     {"--every", "99999999999999999999"},
     "bad value for --every: '99999999999999999999'"},
    {"greytide-virtual", {"--from", "5", "--to", "2"}, "--to must come after --from"},
    {"greytide-virtual", {"--to", "0"}, "--to must come after --from"},
    {"greytide-virtual", {"--scenes", "3-2"}, "bad value for --scenes: '3-2'"},
    {"greytide-virtual", {"--scenes", "2", "--from", "1"}, "--scene and --from/--to"},
    {"greytide-virtual", {"--scene", "2", "--to", "1:00"}, "--scene and --from/--to"},
    {"greytide-virtual", {"--scale", "2"}, "unknown option '--scale'"},
    {"greytide-virtual", {"frames"}, "unknown option 'frames'"},
    {"greytide-virtual",
     {"--dir", "no-such-folder"},
     "cannot enter 'no-such-folder': No such file"},
    {"greytide-virtual", {"--hashes", ""}, "bad value for --hashes: ''"},
    {"greytide-virtual", {"--png", ""}, "bad value for --png: ''"},
    {"greytide-virtual", {"--dir", ""}, "bad value for --dir: ''"},
    // One grammar for every time and every whole number: digits, one point, one colon; no
    // sign, space, exponent or hexadecimal, which the C library's readers would take.
    {"greytide-virtual", {"--from", "0x10"}, "bad value for --from: '0x10'"},
    {"greytide-virtual", {"--from", " 5"}, "bad value for --from: ' 5'"},
    {"greytide-virtual", {"--to", "+5"}, "bad value for --to: '+5'"},
    {"greytide-virtual", {"--key", "1e1"}, "bad value for --key: '1e1'"},
    {"greytide-virtual", {"--scenes", " 3"}, "bad value for --scenes: ' 3'"},
    {"greytide-virtual", {"--scenes", "+3"}, "bad value for --scenes: '+3'"},
    {"greytide-virtual", {"--scene", "2-+3"}, "bad value for --scene: '2-+3'"},
    {"greytide-virtual", {"--every", "0x10"}, "bad value for --every: '0x10'"},
    {"greytide-virtual", {"--from", "1:60"}, "bad value for --from: '1:60'"},
    // An option where a value belongs is not taken for the value.
    {"greytide-virtual", {"--hashes", "--to", "5"}, "--hashes needs a value, not the option --to"},
    // Arguments are echoed with their control characters shown, and cut.
    {"greytide-virtual", {"--key", "\x1b[2J"}, "bad value for --key: '\\x1b[2J'"},
    {"greytide-virtual", {"--" + std::string(100000, 'x')}, "unknown option '--xxxxxxxx"},
    {"greytide-capture", {"out.mp4", "--ffmpeg", ""}, "bad value for --ffmpeg: ''"},
    {"greytide-capture", {}, "no output named"},
    {"greytide-capture", {"out", "--bogus"}, "unknown option '--bogus'"},
    {"greytide-capture", {"out", "other"}, "more than one output: 'other'"},
    {"greytide-capture", {"out", "--scale", "0"}, "bad value for --scale: '0'"},
    {"greytide-capture", {"out", "--scale", "x"}, "bad value for --scale: 'x'"},
    {"greytide-capture", {"out", "--scale", "+2"}, "bad value for --scale: '+2'"},
    {"greytide-capture", {"out", "--scenes", "0"}, "bad value for --scenes: '0'"},
    {"greytide-capture", {"out", "--scene", "12"}, "bad value for --scene: '12'"},
    {"greytide-capture", {"out", "--to"}, "--to needs a value"},
    {"greytide-capture", {"out", "--from", "3", "--to", "2"}, "--to must come after --from"},
    {"greytide-capture", {"out", "--from", "0:03", "--to", "2.5"}, "--to must come after --from"},
    {"greytide-capture", {"out", "--every", "2"}, "unknown option '--every'"},
    {"greytide-capture", {"out", "--fps", ""}, "bad value for --fps: ''"},
    {"greytide-capture",
     {"out", "--fps", "--to", "0.5"},
     "--fps needs a value, not the option --to"},
    {"greytide-capture", {"out", "--pacing", "nearest"}, "--pacing paces the pictures of --fps"},
    {"greytide-capture", {"out", "--fps", "0x10"}, "bad value for --fps: '0x10'"},
    {"greytide-capture", {"out", "--fps", " 30"}, "bad value for --fps: ' 30'"},
    {"greytide-capture", {"out", "--dir", ""}, "bad value for --dir: ''"},
    // 8000x5000 is within 8192 a side, but 120 MB a picture.
    {"greytide-capture", {"out.mp4", "--scale", "25"}, "pictures of 8000x5000 are too large"},
    {"greytide-capture",
     {"out", "--aspect", "--scale", "6"},
     "pictures of 9600x7200 are too large"},
    {"greytide-capture", {"x.avi"}, "cannot write 'x.avi': the names written are OUT.mp4, OUT.mkv"},
    {"greytide-capture", {"x.webm"}, "cannot write 'x.webm': the names written are"},
    {"greytide-capture", {"\x1b]0;x\x07.avi"}, "cannot write '\\x1b]0;x\\x07.avi'"},
    {"greytide-capture", {"out", "--dir", "no-such-folder"}, "cannot enter 'no-such-folder'"},
    // The generator takes exactly one folder, or --icon and one file; a name that looks like an
    // option is never taken for a folder.
    {"greytide-assets", {}, "give exactly one folder (0 given)"},
    {"greytide-assets", {"one", "two"}, "give exactly one folder (2 given)"},
    {"greytide-assets", {"-x"}, "unknown option '-x'"},
    {"greytide-assets", {"out", "--bogus"}, "unknown option '--bogus'"},
    {"greytide-assets", {"out", "-"}, "unknown option '-'"},
    {"greytide-assets", {"out", "--\x1b[31m"}, "unknown option '--\\x1b[31m'"},
    {"greytide-assets", {""}, "the name is empty"},
    {"greytide-assets", {"--icon"}, "--icon takes one file name"},
    {"greytide-assets", {"--icon", "a.png", "b.png"}, "--icon takes one file name"},
    {"greytide-assets", {"--icon", "--x.png"}, "unknown option '--x.png'"},
};

// A message line holds no control character (an argument echoed in it is shown escaped) and
// stays short whatever it echoes.
void expect_safe_line(const std::string& line) {
    EXPECT_LE(line.size(), 200u) << line.substr(0, 200);
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "control character " << int{byte};
    }
}

}  // namespace

TEST(CommandLine, EveryToolAnswersHelpAndVersion) {
    const fs::path folder = new_scratch_folder();
    for (const char* tool : TOOLS) {
        SCOPED_TRACE(tool);
        const ToolRun help = run_tool(tool, {"--help"}, folder);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        const ToolRun version = run_tool(tool, {"--version"}, folder);
        EXPECT_EQ(version.status, 0);
        EXPECT_TRUE(matches_whole(version.out, std::string(tool) + " [0-9]+\\.[0-9]+\\.[0-9]+\n"))
            << version.out;
        EXPECT_EQ(version.err, "");
    }
    EXPECT_TRUE(contents_of(folder).empty());
    fs::remove_all(folder);
}

TEST(CommandLine, BadOptionsGiveOneLineTheHintAndStatus2AndMakeNothing) {
    const fs::path folder = new_scratch_folder();
    for (const BadOption& c : BAD_OPTIONS) {
        std::string shown = c.tool;
        for (const std::string& a : c.arguments) shown += " " + a;
        SCOPED_TRACE(shown);
        const ToolRun run = run_tool(c.tool, c.arguments, folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = lines_of(run.err);
        ASSERT_EQ(lines.size(), 2u) << run.err;
        EXPECT_EQ(lines[0].rfind(std::string(c.tool) + ": " + c.reason, 0), 0u) << lines[0];
        expect_safe_line(lines[0]);
        EXPECT_EQ(lines[1], std::string("Try '") + c.tool + " --help'.");
        EXPECT_TRUE(contents_of(folder).empty());
    }
    fs::remove_all(folder);
}

// The player's bad input: one line "greytide: REASON" and status 2, before any window or sound,
// whatever the folder holds. Times past the show's end are known from the module.
TEST(CommandLine, PlayerBadInputGivesOneLineAndStatus2) {
    const fs::path empty = new_scratch_folder();
    const fs::path song_only = new_scratch_folder();
    fs::copy_file(fs::path(GREYTIDE_ASSET_DIR) / "vyssa.xm", song_only / "vyssa.xm");
    const fs::path data_only = new_scratch_folder();
    fs::create_directory(data_only / "DATA");
    const std::string assets = GREYTIDE_ASSET_DIR;
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;  // the start of what follows "greytide: "
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"assets"}, "unknown option 'assets'"},
        {{"--from"}, "--from needs a value"},
        {{"--dir", assets, "--scene"}, "--scene needs a value"},
        {{"--dir", assets, "--from", "1:7x"}, "bad value for --from: '1:7x' (seconds"},
        {{"--dir", assets, "--from", "1:60"}, "bad value for --from: '1:60'"},
        {{"--dir", assets, "--from", "-3"}, "bad value for --from: '-3'"},
        {{"--dir", assets, "--from", ""}, "bad value for --from: ''"},
        {{"--dir", assets, "--from", "0x10"}, "bad value for --from: '0x10'"},
        {{"--dir", assets, "--scene", "0"}, "bad value for --scene: '0' (a scene, 1 to 11"},
        {{"--dir", assets, "--scene", "12"}, "bad value for --scene: '12'"},
        {{"--dir", assets, "--scene", "3", "--from", "5"}, "--scene and --from/--to"},
        {{"--dir", assets, "--scenes", "3", "--from", "5"}, "--scene and --from/--to"},
        {{"--dir", assets, "--from", "3:30"},
         "--from 210.000 s is past the show's end (it lasts 206.8"},
        {{"--dir", assets, "--from", "206.9"}, "--from 206.900 s is past the show's end"},
        {{"--dir", "no-such-folder"}, "cannot enter 'no-such-folder': No such file"},
        {{"--dir", empty.string()},
         "'" + empty.string() + "' holds no show: no vyssa.xm and no data folder"},
        {{"--dir", song_only.string(), "--scene", "2"},
         "'" + song_only.string() + "' holds no show: no data folder"},
        {{"--dir", data_only.string()}, "'" + data_only.string() + "' holds no show: no vyssa.xm"},
        // The tools' parsers, the same for the player: no empty folder name (the current
        // folder is the default, not ''), no sign or space before a scene, a start at one
        // scene, and the tools' options refused by name.
        {{"--dir", ""}, "bad value for --dir: ''"},
        {{"--scene", " 3"}, "bad value for --scene: ' 3'"},
        {{"--scene", "+3"}, "bad value for --scene: '+3'"},
        {{"--scene", "2-3"}, "bad value for --scene: '2-3' (a scene, 1 to 11)"},
        {{"--to", "5"}, "unknown option '--to'"},
        {{"--dir", "--from", "5"}, "--dir needs a value, not the option --from"},
        {{"--dir", "\x1b[2J"}, "cannot enter '\\x1b[2J': No such file"},
    };
    for (const Case& c : cases) {
        std::string shown = "greytide";
        for (const std::string& a : c.arguments) shown += " " + a;
        SCOPED_TRACE(shown);
        const ToolRun run = run_tool("greytide", c.arguments, empty);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = lines_of(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("greytide: " + c.reason, 0), 0u) << lines[0];
        expect_safe_line(lines[0]);
    }
    for (const fs::path& folder : {empty, song_only, data_only}) fs::remove_all(folder);
}

// What every program prints on standard output must arrive: --help and --version to a full
// disk fail with one line, the player's as the tools'.
TEST(CommandLine, HelpToAFullDiskFails) {
    const fs::path folder = new_scratch_folder();
    for (const char* tool : TOOLS) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(tool) + " " + option);
            ToolCommand command;
            command.tool = tool;
            command.arguments = {option};
            command.folder = folder;
            command.stdout_path = "/dev/full";
            const ToolRun run = run_tool(command);
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(run.err, std::string(tool) +
                                   ": cannot write standard output: No space left on device\n");
        }
    }
    fs::remove_all(folder);
}

// One time grammar: seconds, or minutes and seconds below 60, rounded to the nearest tick.
TEST(CommandLine, ShowTimes) {
    constexpr platform::Ticks S = platform::TICKS_PER_SECOND;
    const std::pair<const char*, platform::Ticks> good[] = {
        {"0", 0},
        {"107.5", 107 * S + S / 2},
        {"1:47", 107 * S},
        {"1:47.250", 107 * S + S / 4},
        {"0:05", 5 * S},
        {"3:00", 180 * S},
        {"10:00.0", 600 * S},
        {"1:59.999", 119 * S + 999 * (S / 1000)},
        {".5", S / 2},
        {"5.", 5 * S},
        {"1000000", 1000000 * S},
        {"16666:40", 1000000 * S},
    };
    for (const auto& [text, ticks] : good) {
        platform::Ticks read = -1;
        EXPECT_TRUE(parse_show_time(text, read)) << text;
        EXPECT_EQ(read, ticks) << text;
    }
    for (const char* text : {"",
                             ":",
                             "1:",
                             ":5",
                             "a:05",
                             "1:60",
                             "1:-5",
                             "1:+5",
                             "+1:05",
                             "-1:05",
                             "1:05:00",
                             "1.5:00",
                             "soon",
                             "-0.5",
                             "nan",
                             "inf",
                             "1:0x5",
                             "0x10",
                             "1e3",
                             " 5",
                             "5 ",
                             "+5",
                             ".",
                             "1..2",
                             "1000000.001",
                             "16666:41",
                             "99999999999999999999:00"}) {
        platform::Ticks read = -1;
        EXPECT_FALSE(parse_show_time(text, read)) << text;
    }
}

// m:ss.sss to the nearest millisecond, whatever the minutes; m:ss never ahead of the time.
TEST(CommandLine, ClockTimes) {
    const std::tuple<double, const char*, const char*> cases[] = {
        {0, "0:00.000", "0:00"},       {5.76, "0:05.760", "0:05"},
        {107.5, "1:47.500", "1:47"},   {59.9996, "1:00.000", "1:00"},
        {59.9994, "0:59.999", "0:59"}, {6185.25, "103:05.250", "103:05"},
    };
    for (const auto& [seconds, exact, whole] : cases) {
        EXPECT_EQ(clock_time(seconds), exact) << seconds;
        EXPECT_EQ(clock_minutes(seconds), whole) << seconds;
    }
}

// Arguments in messages: printable text as it is, anything else escaped, and cut.
TEST(CommandLine, ShownArguments) {
    const std::pair<std::string, std::string> cases[] = {
        {"--bogus", "'--bogus'"},
        {"", "''"},
        {"f\xc3\xa9te", "'f\xc3\xa9te'"},
        {"\x1b[31m", "'\\x1b[31m'"},
        {"a\nb\tc\x7f", "'a\\x0ab\\x09c\\x7f'"},
        {"\xc2\x9b"
         "31m",
         "'\\xc2\\x9b31m'"},  // a C1 control in UTF-8
        {"\xff\xfe", "'\\xff\\xfe'"},
        {std::string(100, 'x'), "'" + std::string(60, 'x') + "...' (100 bytes)"},
    };
    for (const auto& [argument, shown] : cases) EXPECT_EQ(shown_argument(argument), shown);
}

// The runner takes the same moments in either spelling of a time, and of the scene option.
TEST(CommandLine, TimeAndSceneSpellingsTakeTheSameFrames) {
    const fs::path folder = new_scratch_folder();
    const std::string assets = GREYTIDE_ASSET_DIR;
    const auto hashes = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--hashes", "-", "--dir", assets});
        const ToolRun run = run_tool("greytide-virtual", arguments, folder);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    const std::string seconds = hashes({"--from", "107.5", "--to", "108"});
    const int64_t frames =
        frame_at(108 * platform::TICKS_PER_SECOND) -
        first_frame_from(107 * platform::TICKS_PER_SECOND + platform::TICKS_PER_SECOND / 2);
    EXPECT_EQ(static_cast<int64_t>(lines_of(seconds).size()), frames);
    EXPECT_EQ(hashes({"--from", "1:47.5", "--to", "1:48"}), seconds);
    const std::string old_spelling = hashes({"--scenes", "3-4"});
    EXPECT_FALSE(old_spelling.empty());
    EXPECT_EQ(hashes({"--scene", "3-4"}), old_spelling);
    fs::remove_all(folder);
}
