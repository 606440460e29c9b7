// Every tool's command line follows one convention: --help prints the usage on standard output
// with status 0, --version prints the name and version, and a bad option or value prints one
// line and the hint on standard error with status 2, and makes nothing. A tool with a command
// line adds its name to TOOLS and its bad options to BAD_OPTIONS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/pattern.h"
#include "tests/support/run.h"
#include "tools/headless/player_options.h"

namespace fs = std::filesystem;

namespace {

// Checks the command-line convention of each tool by running it as a separate process with
// run_tool in a fresh scratch folder, then reading its status, standard output and standard error.
// The first two tests are table-driven over TOOLS and BAD_OPTIONS, and both end by checking that
// the scratch folder is still empty. The player gets its own table because its bad input gives a
// single line with no hint, and some checks depend on which show folder --dir names. The last test
// calls parse_show_time directly to fix which time texts are accepted and how many ticks each
// gives.
const char* const TOOLS[] = {"greytide-virtual", "greytide-capture", "greytide-assets", "greytide"};

// One row: the tool to run, its arguments exactly as passed, and the expected start of the first
// line on standard error.
struct BadOption {
    const char* tool;
    std::vector<std::string> arguments;
    std::string reason;  // the start of what follows "TOOL: " on the line
};

// Reasons are matched as prefixes, so a row may give only the start of a message; "cannot write
// x.webm: the names written are" leaves the list of names unchecked. Rows for greytide-capture
// name an output first when the fault under test is another option, because an empty command line
// is itself the fault "no output named".
const BadOption BAD_OPTIONS[] = {
    {"greytide-virtual", {"--bogus"}, "unknown option --bogus"},
    {"greytide-virtual", {"--key"}, "missing value after --key"},
    {"greytide-virtual", {"--key", "soon"}, "bad value for --key: soon"},
    {"greytide-virtual", {"--from", "-1"}, "bad value for --from: -1"},
    {"greytide-virtual", {"--to", "nan"}, "bad value for --to: nan"},
    {"greytide-virtual", {"--time-limit", "1e7"}, "bad value for --time-limit: 1e7"},
    {"greytide-virtual", {"--every", "0"}, "bad value for --every: 0"},
    {"greytide-virtual",
     {"--every", "99999999999999999999"},
     "bad value for --every: 99999999999999999999"},
    {"greytide-virtual", {"--from", "5", "--to", "2"}, "--to must come after --from"},
    {"greytide-virtual", {"--to", "0"}, "--to must come after --from"},
    {"greytide-virtual", {"--scenes", "3-2"}, "bad value for --scenes: 3-2"},
    {"greytide-virtual", {"--scenes", "2", "--from", "1"}, "--scenes and --from/--to"},
    {"greytide-virtual", {"--scale", "2"}, "unknown option --scale"},
    {"greytide-virtual", {"frames"}, "unknown option frames"},
    {"greytide-virtual", {"--dir", "no-such-folder"}, "cannot enter no-such-folder: No such file"},
    {"greytide-virtual", {"--hashes", ""}, "bad value for --hashes: the name is empty"},
    {"greytide-virtual", {"--png", ""}, "bad value for --png: the name is empty"},
    {"greytide-virtual", {"--dir", ""}, "bad value for --dir: the name is empty"},
    {"greytide-capture", {"out.mp4", "--ffmpeg", ""}, "bad value for --ffmpeg: the name is empty"},
    {"greytide-capture", {}, "no output named"},
    {"greytide-capture", {"out", "--bogus"}, "unknown option --bogus"},
    {"greytide-capture", {"out", "other"}, "more than one output: other"},
    {"greytide-capture", {"out", "--scale", "0"}, "bad value for --scale: 0"},
    {"greytide-capture", {"out", "--scale", "x"}, "bad value for --scale: x"},
    {"greytide-capture", {"out", "--scenes", "0"}, "bad value for --scenes: 0"},
    {"greytide-capture", {"out", "--scenes", "12"}, "bad value for --scenes: 12"},
    {"greytide-capture", {"out", "--to"}, "missing value after --to"},
    {"greytide-capture", {"out", "--from", "3", "--to", "2"}, "--to must come after --from"},
    {"greytide-capture", {"out", "--every", "2"}, "unknown option --every"},
    // 8000x5000 is within 8192 a side, but 120 MB a picture.
    {"greytide-capture", {"out.mp4", "--scale", "25"}, "pictures of 8000x5000 are too large"},
    {"greytide-capture",
     {"out", "--aspect", "--scale", "6"},
     "pictures of 9600x7200 are too large"},
    {"greytide-capture", {"x.avi"}, "cannot write x.avi: the names written are OUT.mp4, OUT.mkv"},
    {"greytide-capture", {"x.webm"}, "cannot write x.webm: the names written are"},
    {"greytide-capture", {"out", "--dir", "no-such-folder"}, "cannot enter no-such-folder"},
    // The generator takes exactly one folder, or --icon and one file; a name that looks like an
    // option is never taken for a folder.
    {"greytide-assets", {}, "give exactly one folder (0 given)"},
    {"greytide-assets", {"one", "two"}, "give exactly one folder (2 given)"},
    {"greytide-assets", {"-x"}, "unknown option -x"},
    {"greytide-assets", {"out", "--bogus"}, "unknown option --bogus"},
    {"greytide-assets", {"out", "-"}, "unknown option -"},
    {"greytide-assets", {""}, "the name is empty"},
    {"greytide-assets", {"--icon"}, "--icon takes one file name"},
    {"greytide-assets", {"--icon", "a.png", "b.png"}, "--icon takes one file name"},
    {"greytide-assets", {"--icon", "--x.png"}, "unknown option --x.png"},
};

}  // namespace

// For every tool, --help and --version each exit with 0 and write only to standard output.
TEST(CommandLine, EveryToolAnswersHelpAndVersion) {
    // One folder is shared by all the tools, so one emptiness check after the loop covers every
    // --help and --version run.
    const fs::path folder = new_scratch_folder();
    for (const char* tool : TOOLS) {
        // The loop runs the same expectations for each tool, so the trace tags each failure with
        // the tool that caused it.
        SCOPED_TRACE(tool);
        const ToolRun help = run_tool(tool, {"--help"}, folder);
        EXPECT_EQ(help.status, 0);
        // rfind with start position 0 can only match at index 0, so the result is 0 exactly when
        // the output begins with "usage: TOOL"; otherwise it is npos and the output is printed.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        const ToolRun version = run_tool(tool, {"--version"}, folder);
        EXPECT_EQ(version.status, 0);
        // The whole output must match, so "greytide 1.2.3\n" passes, while "greytide 1.2\n" or a
        // line without its newline fails.
        EXPECT_TRUE(matches_whole(version.out, std::string(tool) + " [0-9]+\\.[0-9]+\\.[0-9]+\n"))
            << version.out;
        EXPECT_EQ(version.err, "");
    }
    EXPECT_TRUE(contents_of(folder).empty());
    fs::remove_all(folder);
}

// Each row must exit with 2, print nothing on standard output, and write exactly two lines to
// standard error: "TOOL: REASON..." and then the hint.
TEST(CommandLine, BadOptionsGiveOneLineTheHintAndStatus2AndMakeNothing) {
    const fs::path folder = new_scratch_folder();
    for (const BadOption& c : BAD_OPTIONS) {
        // Rebuilds the command line as text, such as "greytide-capture out --scale 0", so a
        // failing row can be identified from the trace.
        std::string shown = c.tool;
        for (const std::string& a : c.arguments) shown += " " + a;
        SCOPED_TRACE(shown);
        const ToolRun run = run_tool(c.tool, c.arguments, folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = lines_of(run.err);
        // ASSERT returns from the whole test, so later rows go unchecked; the two checks below
        // index lines[0] and lines[1] and need exactly two lines.
        ASSERT_EQ(lines.size(), 2u) << run.err;
        EXPECT_EQ(lines[0].rfind(std::string(c.tool) + ": " + c.reason, 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], std::string("Try '") + c.tool + " --help'.");
        // Checked after every row, so the trace names the row that left something behind.
        EXPECT_TRUE(contents_of(folder).empty());
    }
    fs::remove_all(folder);
}

// The player's bad input: one line "greytide: REASON" and status 2, before any window or sound,
// whatever the folder holds. Times past the show's end are known from the module.
TEST(CommandLine, PlayerBadInputGivesOneLineAndStatus2) {
    // Three show folders for the --dir cases. empty holds nothing, song_only holds only the
    // module, and data_only holds only an empty DATA folder. empty is also the working folder of
    // every run below.
    const fs::path empty = new_scratch_folder();
    const fs::path song_only = new_scratch_folder();
    // song_only gets the real module from the asset folder but no data folder.
    fs::copy_file(fs::path(GREYTIDE_ASSET_DIR) / "vyssa.xm", song_only / "vyssa.xm");
    const fs::path data_only = new_scratch_folder();
    fs::create_directory(data_only / "DATA");
    // Cases that test times and scenes pass --dir with the real assets, because the scene range
    // and the show's length come from the show itself.
    const std::string assets = GREYTIDE_ASSET_DIR;
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;  // the start of what follows "greytide: "
    };
    // Worked values: "3:30" is 210 s, which is past the 206.8 s the show lasts, and "206.9" is
    // just past it. Scenes 0 and 12 fall outside 1 to 11.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"assets"}, "unknown option 'assets'"},
        {{"--from"}, "--from needs a value"},
        {{"--dir", assets, "--scene"}, "--scene needs a value"},
        {{"--dir", assets, "--from", "1:7x"}, "bad time '1:7x': seconds (107.5) or minutes"},
        {{"--dir", assets, "--from", "1:60"}, "bad time '1:60'"},
        {{"--dir", assets, "--from", "-3"}, "bad time '-3'"},
        {{"--dir", assets, "--from", ""}, "bad time ''"},
        {{"--dir", assets, "--scene", "0"}, "no scene '0': the show has scenes 1 to 11"},
        {{"--dir", assets, "--scene", "12"}, "no scene '12': the show has scenes 1 to 11"},
        {{"--dir", assets, "--scene", "3", "--from", "5"}, "--from and --scene: choose one"},
        {{"--dir", assets, "--from", "3:30"},
         "--from 210.000 s is past the show's end (it lasts 206.8"},
        {{"--dir", assets, "--from", "206.9"}, "--from 206.900 s is past the show's end"},
        {{"--dir", "no-such-folder"}, "cannot enter no-such-folder: No such file"},
        {{"--dir", empty.string()},
         empty.string() + " holds no show: no vyssa.xm and no data folder"},
        {{"--dir", song_only.string(), "--scene", "2"},
         song_only.string() + " holds no show: no data folder"},
        {{"--dir", data_only.string()}, data_only.string() + " holds no show: no vyssa.xm"},
    };
    for (const Case& c : cases) {
        std::string shown = "greytide";
        for (const std::string& a : c.arguments) shown += " " + a;
        SCOPED_TRACE(shown);
        // Every run uses the empty folder as its working folder, so only the --dir argument
        // decides which show, if any, is found.
        const ToolRun run = run_tool("greytide", c.arguments, empty);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = lines_of(run.err);
        // Unlike the other tools, the player's error is exactly one line with no "Try ... --help"
        // hint.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("greytide: " + c.reason, 0), 0u) << lines[0];
    }
    for (const fs::path& folder : {empty, song_only, data_only}) fs::remove_all(folder);
}

// parse_show_time accepts plain non-negative seconds with an optional fraction, or M:SS with SS
// from 00 to 59 and an optional fraction. It writes the result in ticks and returns whether the
// text was accepted.
TEST(CommandLine, PlayerTimes) {
    // Expected values are written in multiples of S, so the table holds whatever TICKS_PER_SECOND
    // is.
    constexpr platform::Ticks S = platform::TICKS_PER_SECOND;
    // Worked values: "1:47.250" is 60 + 47 = 107 s plus a quarter, so 107*S + S/4. "1:59.999" is
    // 119 s plus 999 ms, written as 999*(S/1000).
    const std::pair<const char*, platform::Ticks> good[] = {
        {"0", 0},
        {"107.5", 107 * S + S / 2},
        {"1:47", 107 * S},
        {"1:47.250", 107 * S + S / 4},
        {"0:05", 5 * S},
        {"3:00", 180 * S},
        {"10:00.0", 600 * S},
        {"1:59.999", 119 * S + 999 * (S / 1000)},
    };
    for (const auto& [text, ticks] : good) {
        // read starts at -1, a value no good text yields, so a true result that never wrote read
        // is caught.
        platform::Ticks read = -1;
        EXPECT_TRUE(parse_show_time(text, read)) << text;
        EXPECT_EQ(read, ticks) << text;
    }
    // Rejected: empty or missing parts, a sign on either part, seconds of 60 or more, three
    // fields, fractional minutes, negative seconds, words such as "soon" and "nan", and "1:0x5".
    for (const char* text : {"", ":", "1:", ":5", "a:05", "1:60", "1:-5", "1:+5", "+1:05", "-1:05",
                             "1:05:00", "1.5:00", "soon", "-0.5", "nan", "1:0x5"}) {
        // Only the false result is checked, not what is left in read.
        platform::Ticks read = -1;
        EXPECT_FALSE(parse_show_time(text, read)) << text;
    }
}
