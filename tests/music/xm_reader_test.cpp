// The kit's reading of XM files: what the writer makes reads back, and every broken file is
// refused with the kit's error line and status 255, never a crash.
#include "music/xm_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "music/devices.h"
#include "music/music.h"
#include "music_fixture.h"

namespace {

XmModule sample_module() {
    XmModule m = make_module(
        4, 6, 125,
        {make_pattern(64, 4,
                      {{0, 1, XM_EFFECT_W, 4}, {0, 3, XM_EFFECT_W, 0}, {63, 2, XM_EFFECT_W, 200}}),
         make_pattern(1, 4, {}),
         make_pattern(256, 4, {{255, 0, XM_EFFECT_W, 7}, {9, 1, XM_EFFECT_POSITION_JUMP, 40}})},
        {2, 0, 1, 0}, 3);
    XmInstrument loud = m.instruments[0];
    loud.sixteen_bit = true;
    for (int16_t& point : loud.data) point = static_cast<int16_t>(point * 300);
    m.instruments.push_back(loud);
    m.instruments.push_back(XmInstrument{});  // an instrument without a sample
    return m;
}

TEST(XmReader, ReadsWhatTheWriterWrites) {
    const std::vector<uint8_t> bytes = write_xm(sample_module());
    XmSong song;
    ASSERT_TRUE(read_xm(bytes.data(), bytes.size(), song).ok());
    EXPECT_EQ(song.channels, 4);
    EXPECT_EQ(song.song_length, 4);
    EXPECT_EQ(song.restart, 3);
    EXPECT_EQ(std::vector<uint8_t>(song.order.begin(), song.order.begin() + 4),
              (std::vector<uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(song.pattern_rows, (std::vector<int>{64, 1, 256}));

    const SyncValues row0 = song.syncs(0, 0);
    ASSERT_EQ(row0.count, 2);
    EXPECT_EQ(row0.values[0], 4);
    EXPECT_EQ(row0.values[1], 0);  // W with no parameter stored
    EXPECT_EQ(song.syncs(0, 63).count, 1);
    EXPECT_EQ(song.syncs(0, 63).values[0], 200);
    EXPECT_EQ(song.syncs(2, 255).count, 1);
    EXPECT_EQ(song.syncs(2, 255).values[0], 7);
    EXPECT_EQ(song.syncs(0, 1).count, 0);
    EXPECT_EQ(song.syncs(1, 0).count, 0);
    EXPECT_EQ(song.syncs(3, 0).count, 0);  // no such pattern
    EXPECT_EQ(song.syncs(1, 1).count, 0);  // no such row

    // The player's copy: same length, no W left, the jump past the end aimed at the restart.
    ASSERT_EQ(song.player_copy.size(), bytes.size());
    XmSong copy;
    ASSERT_TRUE(read_xm(song.player_copy.data(), song.player_copy.size(), copy).ok());
    EXPECT_TRUE(copy.values.empty());
    EXPECT_EQ(copy.pattern_rows, song.pattern_rows);
    size_t differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i) differing += bytes[i] != song.player_copy[i];
    EXPECT_EQ(differing, 2u * 3 + 1 + 1);  // three W with a parameter, one without, one jump
}

// A cell may also be stored whole: five bytes, the first a note below 0x80.
TEST(XmReader, ReadsCellsStoredWhole) {
    XmModule m = make_module(2, 6, 125, {XmPattern(1, 2)}, {0});
    std::vector<uint8_t> bytes = write_xm(m);
    const size_t pattern = 60 + 276;
    ASSERT_EQ(bytes[pattern + 7], 2);  // two packed empty cells
    const uint8_t whole[] = {xm_note(4, 0), 1, 0x40, XM_EFFECT_W, 9, 0x80};
    bytes[pattern + 7] = sizeof whole;
    bytes.erase(bytes.begin() + pattern + 9, bytes.begin() + pattern + 11);
    bytes.insert(bytes.begin() + pattern + 9, whole, whole + sizeof whole);

    XmSong song;
    ASSERT_TRUE(read_xm(bytes.data(), bytes.size(), song).ok());
    ASSERT_EQ(song.syncs(0, 0).count, 1);
    EXPECT_EQ(song.syncs(0, 0).values[0], 9);
    EXPECT_EQ(song.player_copy[pattern + 12], 0);  // effect and parameter blanked in place
    EXPECT_EQ(song.player_copy[pattern + 13], 0);
    EXPECT_EQ(song.player_copy[pattern + 11], 0x40);  // the rest of the cell kept
}

// Every file cut short is refused; nothing is read past the end (the sanitizer build checks).
TEST(XmReader, EveryTruncationIsRefused) {
    const std::vector<uint8_t> bytes = write_xm(sample_module());
    XmSong song;
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(read_xm(cut.data(), cut.size(), song).ok()) << "cut at " << size;
    }
}

struct BrokenFile {
    const char* name;
    std::vector<uint8_t> bytes;  // empty with `missing`: no file at all
    bool missing;
    const char* message;  // the whole line on standard error
    uint64_t length = 0;  // when not 0: the file is made this long, a hole after the bytes
};

std::vector<uint8_t> patched(size_t at, std::vector<uint8_t> with) {
    std::vector<uint8_t> bytes = write_xm(sample_module());
    std::memcpy(bytes.data() + at, with.data(), with.size());
    return bytes;
}

std::vector<uint8_t> cut(size_t from_end) {
    std::vector<uint8_t> bytes = write_xm(sample_module());
    bytes.resize(bytes.size() - from_end);
    return bytes;
}

std::vector<BrokenFile> broken_files() {
    const std::vector<uint8_t> whole = write_xm(sample_module());
    const size_t first_pattern = 60 + 276;
    return {
        {"missing", {}, true, "MIDAS Error: Unable to open file broken.xm\n"},
        {"empty", {}, false, "MIDAS Error: Not an XM module\n"},
        {"not an XM", std::vector<uint8_t>(400, 'M'), false, "MIDAS Error: Not an XM module\n"},
        {"version 1.03", patched(58, {0x03, 0x01}), false,
         "MIDAS Error: Unsupported XM version 1.03\n"},
        {"cut in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 70), false,
         "MIDAS Error: Unexpected end of module file\n"},
        {"cut in a pattern",
         std::vector<uint8_t>(whole.begin(), whole.begin() + first_pattern + 20), false,
         "MIDAS Error: Unexpected end of module file\n"},
        {"cut in the sample data", cut(1), false, "MIDAS Error: Unexpected end of module file\n"},
        {"no channels", patched(68, {0, 0}), false, "MIDAS Error: Invalid number of channels\n"},
        {"a pattern of 0 rows", patched(first_pattern + 5, {0, 0}), false,
         "MIDAS Error: Invalid number of rows in a pattern\n"},
        {"a pattern of 257 rows", patched(first_pattern + 5, {1, 1}), false,
         "MIDAS Error: Invalid number of rows in a pattern\n"},
        {"an order beyond the patterns", patched(80, {9}), false,
         "MIDAS Error: Invalid pattern number in the order list\n"},
        {"cells past the pattern data", patched(first_pattern + 7, {1, 0}), false,
         "MIDAS Error: Invalid pattern data\n"},
        // Refused before they are read whole: by their first bytes, or by their length.
        {"a gigabyte of zeros", {}, false, "MIDAS Error: Not an XM module\n", uint64_t{1} << 30},
        {"a module one byte over the limit", whole, false,
         "MIDAS Error: Module file larger than 256 MB\n", XM_MAX_FILE_SIZE + 1},
    };
}

TEST(XmReaderDeathTest, BrokenFilesEndWithTheKitError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enter_scratch_directory();
    for (const BrokenFile& f : broken_files()) {
        SCOPED_TRACE(f.name);
        std::remove("broken.xm");
        if (!f.missing) write_bytes(f.bytes, "broken.xm");
        if (f.length != 0) {
            ASSERT_EQ(truncate("broken.xm", static_cast<off_t>(f.length)), 0);
        }
        EXPECT_EXIT(
            {
                platform::VirtualMachine machine;
                platform::set_machine(&machine);
                select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
                setup_music();
                load_music("broken.xm");
                std::exit(0);
            },
            testing::ExitedWithCode(255), std::string("^") + f.message + "$");
    }
}

}  // namespace
