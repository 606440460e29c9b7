// greytide-syncs as its users run it: list, write, strip, check and chart on small modules made by
// the test and on the default song.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music/xm_format.h"
#include "music/xm_reader.h"
#include "tests/support/run.h"
#include "tools/formats/xm_edit.h"
#include "tools/formats/xm_writer.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/song_play.h"
#include "tools/sync_plan/sync_chart.h"

namespace {

const std::string DEFAULT_SONG = std::string(GREYTIDE_ASSET_DIR) + "/vyssa.xm";
const std::string DEFAULT_CUES = std::string(GREYTIDE_SOURCE_DIR) + "/content/vyssa.cues";

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test works in a folder of its own under the build folder.
class Syncs : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string(GREYTIDE_BINARY_DIR) + "/syncs_test/" + info->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Runs the tool with `args` (words parted by spaces) in the test's folder.
    ToolRun run(const std::string& args) const {
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string word; in >> word;) words.push_back(word);
        return run_tool("greytide-syncs", words, folder_);
    }

  private:
    std::string folder_;
};

// Speed 3 at 125 BPM: rows of 60 ms. `cells` are (pattern, row, channel, effect, param).
struct Cell {
    int pattern, row, channel;
    uint8_t effect, param;
    uint8_t note = 0;
};

XmModule small_module(int channels, std::vector<int> rows, std::vector<uint8_t> order,
                      const std::vector<Cell>& cells) {
    XmModule m;
    m.channels = channels;
    m.speed = 3;
    m.bpm = 125;
    for (int r : rows) m.patterns.emplace_back(r, channels);
    for (const Cell& c : cells) {
        XmCell& cell = m.patterns[c.pattern].at(c.row, c.channel);
        cell.effect = c.effect;
        cell.param = c.param;
        cell.note = c.note;
        if (c.note) cell.instrument = 1;
    }
    m.order = std::move(order);
    XmInstrument beep;
    beep.name = "beep";
    beep.data.assign(64, 0);
    for (size_t i = 0; i < beep.data.size(); ++i) beep.data[i] = i % 16 < 8 ? 60 : -60;
    m.instruments.push_back(beep);
    return m;
}

XmSong read_song(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    XmSong song;
    EXPECT_EQ(read_xm(bytes.data(), bytes.size(), song).text(), "") << path;
    return song;
}

// Every value the song holds, by position and row in channel order: what the kit delivers.
std::vector<std::vector<std::vector<int>>> sync_table(const XmSong& song) {
    std::vector<std::vector<std::vector<int>>> table(song.song_length);
    for (int p = 0; p < song.song_length; ++p) {
        const int pattern = song.order[p];
        for (int r = 0; r < song.pattern_rows[pattern]; ++r) {
            const SyncValues v = song.syncs(pattern, r);
            table[p].emplace_back(v.values, v.values + v.count);
        }
    }
    return table;
}

// Order {1, 0}: pattern 1 plays first. Row 1 holds two values, row 2 a zero.
XmModule lister_module() {
    return small_module(2, {4, 4}, {1, 0},
                        {{0, 3, 1, XM_EFFECT_W, 33},
                         {1, 1, 0, XM_EFFECT_W, 16},
                         {1, 1, 1, XM_EFFECT_W, 17},
                         {1, 2, 0, XM_EFFECT_W, 0}});
}

// The editor unpacks cells with the reader's own walk: a cell stored whole (five bytes, a note
// first), a packed cell with only some fields, and a pattern of packed size 0 (all empty), and
// what it saves reads back the same.
TEST(XmEdit, OpensEveryCellFormTheReaderReads) {
    XmModule m;
    m.channels = 2;
    m.order = {0, 1};
    m.patterns = {XmPattern(1, 2), XmPattern(4, 2)};
    std::vector<uint8_t> bytes = write_xm(m);
    const size_t first = XM_HEADER_SIZE_AT + 276;            // the first pattern's header
    ASSERT_EQ(bytes[first + XM_PATTERN_PACKED_SIZE_AT], 2);  // two packed empty cells
    // A cell stored whole (five bytes), then one packed with its effect and parameter only.
    constexpr uint8_t EFFECT_AND_PARAM = XM_CELL_PACKED | XM_CELL_HAS_EFFECT | XM_CELL_HAS_PARAM;
    const std::vector<uint8_t> cells = {
        xm_note(4, 0), 1, 0x40, XM_EFFECT_W, 9, EFFECT_AND_PARAM, XM_EFFECT_SPEED_TEMPO, 6};
    bytes[first + XM_PATTERN_PACKED_SIZE_AT] = static_cast<uint8_t>(cells.size());
    bytes.erase(bytes.begin() + first + 9, bytes.begin() + first + 11);
    bytes.insert(bytes.begin() + first + 9, cells.begin(), cells.end());
    const size_t second = first + 9 + cells.size();
    ASSERT_EQ(bytes[second + XM_PATTERN_PACKED_SIZE_AT], 8);  // 4 rows x 2 packed empty cells
    bytes[second + XM_PATTERN_PACKED_SIZE_AT] = 0;
    bytes.erase(bytes.begin() + second + 9, bytes.begin() + second + 17);

    XmEdit module;
    const Result<> opened = open_xm_edit(bytes, module);
    ASSERT_TRUE(opened.ok()) << opened.text();
    ASSERT_EQ(module.patterns.size(), 2u);
    const XmCell& whole = module.patterns[0].at(0, 0);
    EXPECT_EQ(
        (std::vector<int>{whole.note, whole.instrument, whole.volume, whole.effect, whole.param}),
        (std::vector<int>{xm_note(4, 0), 1, 0x40, XM_EFFECT_W, 9}));
    const XmCell& packed = module.patterns[0].at(0, 1);
    EXPECT_EQ((std::vector<int>{packed.note, packed.instrument, packed.volume, packed.effect,
                                packed.param}),
              (std::vector<int>{0, 0, 0, XM_EFFECT_SPEED_TEMPO, 6}));
    EXPECT_EQ(module.patterns[1].rows, 4);
    for (const XmCell& cell : module.patterns[1].cells)
        EXPECT_EQ(cell.note | cell.instrument | cell.volume | cell.effect | cell.param, 0);

    const std::vector<uint8_t> saved = save_xm_edit(module);
    XmSong song;
    ASSERT_TRUE(read_xm(saved.data(), saved.size(), song).ok());
    EXPECT_EQ(song.pattern_rows, (std::vector<int>{1, 4}));
    ASSERT_EQ(song.syncs(0, 0).count, 1);
    EXPECT_EQ(song.syncs(0, 0).values[0], 9);

    // Cells that run past their pattern's data are refused, with the reader's words.
    bytes[first + XM_PATTERN_PACKED_SIZE_AT] = static_cast<uint8_t>(cells.size() - 1);
    const Result<> cut = open_xm_edit(bytes, module);
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.text(), "Invalid pattern data");
}

TEST_F(Syncs, ListPrintsTheCuesWithWhenTheySound) {
    ASSERT_TRUE(write_xm_file(lister_module(), path("lister.xm")).ok());
    struct Case {
        const char* args;
        const char* expected;
    };
    const Case cases[] = {
        {"list lister.xm --seconds 0.6",
         "# lister.xm: 2 positions, 2 channels; times from the first 0.6 s of the song\n"
         "# position row value   # effect, when it first sounds\n"
         "0 1 16      # W10 at 0:00.060\n"
         "0 1 17      # W11 at 0:00.060\n"
         "0 2 0       # W00 at 0:00.120\n"
         "1 3 33      # W21 at 0:00.420\n"},
        {"list --no-zero lister.xm --seconds 0.6",
         "# lister.xm: 2 positions, 2 channels; times from the first 0.6 s of the song\n"
         "# position row value   # effect, when it first sounds\n"
         "0 1 16      # W10 at 0:00.060\n"
         "0 1 17      # W11 at 0:00.060\n"
         "1 3 33      # W21 at 0:00.420\n"},
        // Not far enough into the song for position 1.
        {"list lister.xm --seconds 0.2",
         "# lister.xm: 2 positions, 2 channels; times from the first 0.2 s of the song\n"
         "# position row value   # effect, when it first sounds\n"
         "0 1 16      # W10 at 0:00.060\n"
         "0 1 17      # W11 at 0:00.060\n"
         "0 2 0       # W00 at 0:00.120\n"
         "1 3 33      # W21 not played\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.expected) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
    }
}

// The default song stripped, then its cue file (or its own list) written back: the same
// values at the same positions and rows in the same order, and every note, instrument, volume
// and other effect where it was.
TEST_F(Syncs, StripAndWriteBackGiveTheDefaultSongsSyncTable) {
    const XmSong original = read_song(DEFAULT_SONG);
    ASSERT_EQ(run("strip " + DEFAULT_SONG + " stripped.xm").status, 0);
    EXPECT_TRUE(read_song(path("stripped.xm")).values.empty());

    const ToolRun listed = run("list " + DEFAULT_SONG);
    ASSERT_EQ(listed.status, 0);
    write_text(path("listed.cues"), listed.out);
    XmEdit before;
    ASSERT_TRUE(open_xm_edit(read_bytes(DEFAULT_SONG), before).ok());
    for (const std::string& cues : {DEFAULT_CUES, path("listed.cues")}) {
        const ToolRun written = run("write " + cues + " stripped.xm written.xm");
        ASSERT_EQ(written.status, 0) << cues << written.err;
        EXPECT_EQ(sync_table(read_song(path("written.xm"))), sync_table(original)) << cues;

        XmEdit after;
        ASSERT_TRUE(open_xm_edit(read_bytes(path("written.xm")), after).ok());
        ASSERT_EQ(after.order, before.order);
        ASSERT_EQ(after.channels, before.channels) << "every value finds a free cell";
        for (size_t p = 0; p < before.patterns.size(); ++p) {
            for (size_t k = 0; k < before.patterns[p].cells.size(); ++k) {
                const XmCell& a = before.patterns[p].cells[k];
                const XmCell& b = after.patterns[p].cells[k];
                EXPECT_EQ(a.note, b.note);
                EXPECT_EQ(a.instrument, b.instrument);
                EXPECT_EQ(a.volume, b.volume);
                if (a.effect != XM_EFFECT_W && b.effect != XM_EFFECT_W) {
                    EXPECT_EQ(a.effect, b.effect) << "pattern " << p << " cell " << k;
                    EXPECT_EQ(a.param, b.param) << "pattern " << p << " cell " << k;
                }
            }
        }
    }
}

// Where write puts values: free effect cells first, then appended channels (an even count),
// a row's values in the file's order; a pattern shared by positions with different cues is
// copied; the values the module had are replaced.
TEST_F(Syncs, WriteFindsCellsAndKeepsTheMusic) {
    // Pattern 0, row 0: channel 0 plays a note with a speed effect, channel 1 is free.
    // Row 1: both channels hold effects. Pattern 0 plays at positions 0 and 1.
    const XmModule module = small_module(2, {4}, {0, 0},
                                         {{0, 0, 0, XM_EFFECT_SPEED_TEMPO, 3, 49},
                                          {0, 1, 0, XM_EFFECT_SET_VOLUME, 40},
                                          {0, 1, 1, XM_EFFECT_SET_VOLUME, 20},
                                          {0, 3, 1, XM_EFFECT_W, 99}});
    ASSERT_TRUE(write_xm_file(module, path("in.xm")).ok());
    write_text(path("cues.txt"),
               "# row 0: one free cell for two values\n"
               "0 0 5\n0 0 6   # after 5\n"
               "0 1 7\n"
               "1 2 8\n");
    const ToolRun r = run("write cues.txt in.xm out.xm");
    ASSERT_EQ(r.status, 0) << r.err;
    const XmSong song = read_song(path("out.xm"));
    EXPECT_EQ(song.channels, 4);  // one appended channel, and one more for an even count
    EXPECT_EQ(sync_table(song), (std::vector<std::vector<std::vector<int>>>{{{5, 6}, {7}, {}, {}},
                                                                            {{}, {}, {8}, {}}}));
    XmEdit out;
    ASSERT_TRUE(open_xm_edit(read_bytes(path("out.xm")), out).ok());
    ASSERT_EQ(out.patterns.size(), 2u);
    for (const XmPattern& p : out.patterns) {
        EXPECT_EQ(p.at(0, 0).note, 49);
        EXPECT_EQ(p.at(0, 0).effect, XM_EFFECT_SPEED_TEMPO);
        EXPECT_EQ(p.at(1, 0).param, 40);
        EXPECT_EQ(p.at(1, 1).param, 20);
    }
    EXPECT_EQ(out.patterns[0].at(0, 1).param, 5);
    EXPECT_EQ(out.patterns[0].at(0, 2).param, 6);
    EXPECT_EQ(out.patterns[0].at(1, 2).param, 7);
}

// A module of more than FastTracker 2's 32 channels, as the player takes up to 64: a full row
// gets its value in a channel appended past the 40 there are, and the result plays.
TEST_F(Syncs, WriteAppendsChannelsUpToThePlayersLimit) {
    std::vector<Cell> full_row;
    for (int c = 0; c < 40; ++c) full_row.push_back({0, 0, c, XM_EFFECT_SET_VOLUME, 10});
    ASSERT_TRUE(write_xm_file(small_module(40, {8}, {0}, full_row), path("wide.xm")).ok());
    write_text(path("cues"), "0 0 7\n");
    const ToolRun w = run("write cues wide.xm out.xm");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(read_song(path("out.xm")).channels, 42);
    const ToolRun l = run("list out.xm --seconds 1");
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.out.find("1 position, 42 channels"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("\n0 0 7 "), std::string::npos) << l.out;
}

// Bad cue files and modules: status 1, one line on standard error naming the fault, and no
// output file.
TEST_F(Syncs, BrokenCueFilesAndModulesGetOneClearLine) {
    // 64 channels, the most the player takes, every cell of row 0 holding a volume effect.
    std::vector<Cell> full_row;
    for (int c = 0; c < 64; ++c) full_row.push_back({0, 0, c, XM_EFFECT_SET_VOLUME, 10});
    ASSERT_TRUE(write_xm_file(small_module(64, {64}, {0}, full_row), path("full.xm")).ok());
    ASSERT_TRUE(write_xm_file(small_module(2, {64, 16}, {0, 1}, {}), path("two.xm")).ok());
    ASSERT_TRUE(write_xm_file(small_module(2, {64, 1}, {0, 1}, {}), path("one-row.xm")).ok());
    const std::vector<uint8_t> good = write_xm(small_module(2, {64}, {0}, {}));
    write_text(path("cut.xm"), std::string(good.begin(), good.begin() + 200));
    write_text(path("text.xm"), "0 0 1\n");

    struct Case {
        std::string cues;  // the cue file's text
        const char* module;
        const char* line;  // standard error, whole
    };
    const Case cases[] = {
        {"0 0\n", "two.xm", "cues: line 1: a cue is position, row and value; found 2 fields"},
        {"0 0 1 2\n", "two.xm", "cues: line 1: a cue is position, row and value; found 4 fields"},
        {"# fine\n0 0 256\n", "two.xm",
         "cues: line 2: the value '256' is not a whole number from 0 to 255"},
        {"0 -1 3\n", "two.xm", "cues: line 1: the row '-1' is not a whole number from 0 to 255"},
        {"0x1 0 3\n", "two.xm",
         "cues: line 1: the position '0x1' is not a whole number from 0 to 255"},
        {"0 0 1\n2 0 1\n", "two.xm",
         "cues: line 2: position 2 row 0: there is no position 2 (the song has 2, 0 to 1)"},
        {"1 16 1   # past a short pattern\n", "two.xm",
         "cues: line 1: position 1 row 16: row 16 is past the end of the position (its "
         "pattern 1 has 16 rows, 0 to 15)"},
        {"1 1 1   # past a one-row pattern\n", "one-row.xm",
         "cues: line 1: position 1 row 1: row 1 is past the end of the position (its "
         "pattern 1 has 1 row, 0 to 0)"},
        {"0 0 1\n", "full.xm",
         "cues: line 1: position 0 row 0: no free effect cell in the row, and the module "
         "already has 64 of the 64 channels the player takes"},
        // What a message quotes from the file: a byte-order mark skipped, lines ended by CR
        // alone, control bytes (NUL, an escape sequence) shown as \xNN, a long field cut.
        {"\xef\xbb\xbf"
         "0 0 1\n0 0 x\n",
         "two.xm", "cues: line 2: the value 'x' is not a whole number from 0 to 255"},
        {"0 0 1\r0 0 2\r0 0 y\r", "two.xm",
         "cues: line 3: the value 'y' is not a whole number from 0 to 255"},
        {"0 0 1\r\n\r\n0 z 2\r\n", "two.xm",
         "cues: line 3: the row 'z' is not a whole number from 0 to 255"},
        {"0 \x1b[2J\x1b[31m 1\n", "two.xm",
         "cues: line 1: the row '\\x1b[2J\\x1b[31m' is not a whole number from 0 to 255"},
        {std::string("0 0 a\0b\n", 8), "two.xm",
         "cues: line 1: the value 'a\\x00b' is not a whole number from 0 to 255"},
        {"1234567890123456789012345678901234567890 0 1\n", "two.xm",
         "cues: line 1: the position '123456789012345678901234...' is not a whole number from 0 "
         "to 255"},
        {"0 0 1\n", "cut.xm", "cut.xm: Unexpected end of module file"},
        {"0 0 1\n", "text.xm", "text.xm: Not an XM module"},
        {"0 0 1\n", "missing.xm", "missing.xm: No such file or directory"},
    };
    for (const Case& c : cases) {
        write_text(path("cues"), c.cues);
        std::filesystem::remove(path("out.xm"));
        const ToolRun r = run(std::string("write cues ") + c.module + " out.xm");
        EXPECT_EQ(r.status, 1) << c.cues;
        EXPECT_EQ(r.err, std::string("greytide-syncs: ") + c.line + "\n") << c.cues;
        EXPECT_FALSE(std::filesystem::exists(path("out.xm"))) << c.cues;
    }
}

// check on the default song passes (a value on every beat: no key waits longer than a beat);
// cut to 20 positions the show stalls in the gear scene;
// stripped of its values it still ends but the windows never change and keys wait.
TEST_F(Syncs, CheckFollowsTheShowThroughTheModule) {
    std::vector<uint8_t> bytes = read_bytes(DEFAULT_SONG);
    ASSERT_GT(bytes.size(), 66u);
    bytes[64] = 20;  // the song length, a 16-bit field
    bytes[65] = 0;
    write_text(path("cut.xm"), std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(run("strip " + DEFAULT_SONG + " stripped.xm").status, 0);

    struct Case {
        std::string module;
        int status;
        std::vector<std::string> lines;  // each somewhere in standard output
    };
    const Case cases[] = {
        {DEFAULT_SONG,
         0,
         {"The module carries the show to its end.\n", "the longest wait is 0.48 s",
          "11 gauge_scene", "The show ends at 3:26."}},
        {"cut.xm",
         1,
         {"problem: gear_scroller_scene never ends: it waits for position 22 (the gear), but the "
          "song has 20 positions (0 to 19) and gets no further than position 19",
          "The show would not reach its end.\n"}},
        {"stripped.xm",
         0,
         {"problem: the window picture never changes in window_scene", "problem: a key can wait",
          "The module carries the show to its end, with the problems above.\n"}},
    };
    for (const Case& c : cases) {
        const ToolRun r = run("check " + c.module);
        EXPECT_EQ(r.status, c.status) << c.module << "\n" << r.out;
        EXPECT_EQ(r.err, "") << c.module;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << c.module << ": " << line << "\n"
                                                           << r.out;
    }
}

TEST_F(Syncs, CommandLine) {
    struct Case {
        const char* args;
        int status;
        const char* err;  // the first line of standard error
    };
    const Case cases[] = {
        {"--help", 0, ""},
        {"--version", 0, ""},
        {"", 2, "greytide-syncs: no command: list, write, strip, check or chart\n"},
        {"vyssa.xm", 2,
         "greytide-syncs: unknown command 'vyssa.xm': list, write, strip, check or chart\n"},
        // An escape sequence never reaches the terminal.
        {"\x1b[2Jwipe", 2,
         "greytide-syncs: unknown command '\\x1b[2Jwipe': list, write, strip, check or chart\n"},
        {"list", 2, "greytide-syncs: list takes one MODULE, 0 given\n"},
        {"write a b", 2, "greytide-syncs: write takes CUES, MODULE and OUT, 2 given\n"},
        {"list a.xm --seconds", 2, "greytide-syncs: --seconds needs a number of seconds\n"},
        {"list a.xm --seconds -1", 2, "greytide-syncs: bad number of seconds '-1' (0 to 3600)\n"},
        {"check a.xm --seconds 1000000", 2,
         "greytide-syncs: bad number of seconds '1000000' (0 to 3600)\n"},
        {"strip a b --no-zero", 2, "greytide-syncs: --no-zero is an option of list\n"},
        {"list a.xm --fast", 2, "greytide-syncs: unknown option '--fast'\n"},
        {"chart a.xm", 2, "greytide-syncs: chart takes MODULE and OUT, 1 given\n"},
        {"chart a.xm out.jpg", 2,
         "greytide-syncs: chart draws a .png or .svg file, not 'out.jpg'\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.args;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Try 'greytide-syncs --help'."), std::string::npos) << c.args;
        }
    }
    EXPECT_NE(run("--help").out.find("usage: greytide-syncs list MODULE"), std::string::npos);
    EXPECT_NE(run("--help").out.find("(default 600, at most 3600)"), std::string::npos);
    EXPECT_EQ(run("--version").out.rfind("greytide-syncs ", 0), 0u);
}

// A module that cannot be read: list, check and chart give the same one line and status 1, and
// chart writes no picture.
TEST_F(Syncs, BrokenModulesGetTheSameLineFromEveryCommand) {
    const std::vector<uint8_t> good = write_xm(small_module(2, {64}, {0}, {}));
    write_text(path("cut.xm"), std::string(good.begin(), good.begin() + 200));
    write_text(path("text.xm"), "0 0 1\n");
    const std::pair<const char*, const char*> modules[] = {
        {"cut.xm", "cut.xm: Unexpected end of module file"},
        {"text.xm", "text.xm: Not an XM module"},
        {"missing.xm", "missing.xm: No such file or directory"},
    };
    for (const auto& [module, line] : modules) {
        for (const std::string& command :
             {std::string("list ") + module, std::string("check ") + module,
              std::string("chart ") + module + " out.png",
              std::string("chart ") + module + " out.svg"}) {
            const ToolRun r = run(command);
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_EQ(r.err, std::string("greytide-syncs: ") + line + "\n") << command;
        }
        EXPECT_FALSE(std::filesystem::exists(path("out.png"))) << module;
        EXPECT_FALSE(std::filesystem::exists(path("out.svg"))) << module;
    }
}

// The chart of the default song, from the data it draws: the eleven scenes one after another
// where the show itself starts them, every sync value at its time with what it does, and the
// longest key waits.
TEST_F(Syncs, ChartOfTheDefaultSong) {
    const XmSong song = read_song(DEFAULT_SONG);
    SongPlay play;
    ASSERT_TRUE(play_song(song, 600, play, true).ok());
    const ShowFollow show = follow_show(song, play, 600);
    ASSERT_TRUE(show.reaches_end);
    const SyncChart chart = make_sync_chart("vyssa.xm", play, show);

    // The scenes' first frames in a whole run of the show (the end-to-end golden list).
    std::ifstream golden(std::string(GREYTIDE_SOURCE_DIR) + "/tests/e2e/golden_scene_frames.txt");
    std::vector<std::pair<std::string, double>> show_starts;
    for (std::string line; std::getline(golden, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string scene;
        long frame = 0;
        fields >> scene >> frame;
        show_starts.emplace_back(scene, frame * 1e3 / 70086.0);
    }
    ASSERT_EQ(show_starts.size(), 11u);
    ASSERT_EQ(chart.scenes.size(), 11u);
    // The reading sees a row as it starts and takes no time to load: the show starts a scene
    // at most a row (0.12 s in the default song) later, in the frame the golden list names.
    constexpr double ROW_SECONDS = 0.12;
    constexpr double FRAME_SECONDS = 1e3 / 70086.0;
    for (size_t s = 0; s < 11; ++s) {
        const SceneSpan& span = chart.scenes[s];
        EXPECT_EQ(span.scene, show_starts[s].first);
        EXPECT_TRUE(span.ends) << span.scene;
        EXPECT_LT(span.start, show_starts[s].second + FRAME_SECONDS) << span.scene;
        EXPECT_GT(span.start + ROW_SECONDS, show_starts[s].second) << span.scene;
        EXPECT_EQ(span.start, s == 0 ? 0.0 : chart.scenes[s - 1].end) << span.scene;
    }
    EXPECT_EQ(chart.scenes.back().end, chart.length);
    EXPECT_NEAR(chart.length, 14495 / 70.086, ROW_SECONDS);  // the whole show's frames

    // Every value sounded before the end, in one mark a moment, labelled by what it does.
    size_t values = 0;
    for (const SoundedValue& v : play.values) values += v.seconds <= chart.length ? 1 : 0;
    size_t marked = 0, windows = 0, texts = 0;
    const SceneSpan& window_scene = chart.scenes[6];
    for (size_t m = 0; m < chart.marks.size(); ++m) {
        const ChartMark& mark = chart.marks[m];
        marked += mark.values.size();
        if (m > 0) {
            EXPECT_GT(mark.seconds, chart.marks[m - 1].seconds);
        }
        size_t labelled = 0;
        for (const uint8_t v : mark.values) {
            if (sync_value_label(v) == "key check") continue;
            ASSERT_LT(labelled, mark.labels.size()) << mark.seconds;
            EXPECT_EQ(mark.labels[labelled++], sync_value_label(v));
            if (v == 32) {
                ++windows;
                EXPECT_GE(mark.seconds, window_scene.start);
                EXPECT_LE(mark.seconds, window_scene.end);
            }
            texts += v >= 16 && v <= 31 ? 1 : 0;
        }
        EXPECT_EQ(labelled, mark.labels.size()) << mark.seconds;
    }
    EXPECT_EQ(marked, values);
    EXPECT_GT(windows, 0u);
    EXPECT_EQ(texts, 16u);  // each of the sixteen text pages once

    // The longest waits, longest first; none longer than the goal in the default song.
    ASSERT_EQ(chart.longest_waits.size(), static_cast<size_t>(CHART_LONGEST_WAITS));
    for (size_t w = 1; w < chart.longest_waits.size(); ++w)
        EXPECT_GE(chart.longest_waits[w - 1].length(), chart.longest_waits[w].length());
    EXPECT_LE(chart.longest_waits.front().length(), KEY_GOAL_SECONDS);
    for (size_t m = 1; m < chart.marks.size(); ++m) {
        EXPECT_LE(chart.marks[m].seconds - chart.marks[m - 1].seconds,
                  chart.longest_waits.front().length() + 1e-9);
    }
    // The loudness covers the show, and the song is not silent.
    EXPECT_NEAR(chart.loudness.size() * LOUDNESS_FRAMES / 44100.0, chart.length, 0.05);
    EXPECT_GT(*std::max_element(chart.loudness.begin(), chart.loudness.end()), 0.01f);
}

// What each value does, as the chart labels it.
TEST(SyncChart, ValueLabels) {
    const std::pair<int, const char*> cases[] = {
        {0, "key check"},       {1, "flash"},       {2, "farther"},      {4, "nearer"},
        {5, "distance 3700"},   {6, "turn +2"},     {8, "turn -1"},      {13, "distance 102"},
        {12, "outlines+faces"}, {14, "key check"},  {16, "text page 1"}, {31, "text page 16"},
        {32, "next window"},    {33, "greeting 1"}, {37, "greeting 5"},  {38, "key check"},
        {255, "key check"},
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(sync_value_label(static_cast<uint8_t>(value)), label) << value;
}

// Both pictures are written: a PNG 1600 pixels wide, an SVG of the same size with the labels.
TEST_F(Syncs, ChartWritesPngAndSvg) {
    ASSERT_EQ(run("chart " + DEFAULT_SONG + " plan.png").status, 0);
    const std::vector<uint8_t> png = read_bytes(path("plan.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 |
                                     png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1600u);
    ASSERT_EQ(run("chart " + DEFAULT_SONG + " plan.svg").status, 0);
    const std::string svg = read_text(path("plan.svg"));
    EXPECT_NE(svg.find("width=\"1600\" height=\"" + std::to_string(be32(20)) + "\""),
              std::string::npos);
    EXPECT_NE(svg.find(">NEXT WINDOW</text>"), std::string::npos);
    EXPECT_NE(svg.find(">11 GAUGE_SCENE</text>"), std::string::npos);
}

}  // namespace

// More labelled values than a strip has room for: the labels that fit stand in it, the rest are
// left out and counted in the strip, in the SVG as in the PNG (the same drawing), and every
// line stays in the picture. Before, each label was placed right of the one before it, far
// outside the picture, and its line was still stepped along a pixel at a time.
TEST(SyncChart, LabelsThatDoNotFitAreLeftOutAndCounted) {
    constexpr int VALUES = 3000;
    SyncChart chart;
    chart.title = "crowded.xm";
    chart.length = CHART_STRIP_SECONDS;
    for (int k = 0; k < VALUES; ++k) {
        const double seconds = k * CHART_STRIP_SECONDS / VALUES;
        chart.marks.push_back({seconds, 0, 0, {1}, {sync_value_label(1)}});
    }
    const std::string svg = chart_svg(chart);
    size_t shown = 0;
    for (size_t at = 0; (at = svg.find(">FLASH</text>", at)) != std::string::npos; ++at) ++shown;
    const size_t count_at = svg.find(" NOT SHOWN</text>");
    ASSERT_NE(count_at, std::string::npos);
    const size_t number_at = svg.rfind('>', count_at) + 1;
    const int left_out = std::stoi(svg.substr(number_at, count_at - number_at));
    EXPECT_GT(shown, 50u);
    EXPECT_GT(left_out, 0);
    EXPECT_EQ(shown + static_cast<size_t>(left_out), static_cast<size_t>(VALUES));
    // Every line's ends within the picture's width.
    for (size_t at = 0; (at = svg.find("<line x1=\"", at)) != std::string::npos; ++at) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(svg.c_str() + at, "<line x1=\"%d.5\" y1=\"%d\" x2=\"%d.5\" y2=\"%d\"",
                              &x1, &y1, &x2, &y2),
                  4);
        EXPECT_TRUE(x1 >= 0 && x1 < CHART_WIDTH && x2 >= 0 && x2 < CHART_WIDTH)
            << svg.substr(at, 80);
    }
    EXPECT_FALSE(chart_png(chart).empty());
}
