// The sync values of a module arrive in song order, once per row start and once per
// pattern-delay repeat, with the song position already on their row.
#include <gtest/gtest.h>

#include "music/devices.h"
#include "music/music.h"
#include "music_fixture.h"

namespace {

constexpr uint8_t W = XM_EFFECT_W;
constexpr uint8_t E = XM_EFFECT_EXTENDED;
constexpr uint8_t B = XM_EFFECT_POSITION_JUMP;
constexpr uint8_t D = XM_EFFECT_PATTERN_BREAK;
constexpr uint8_t F = XM_EFFECT_SPEED_TEMPO;

struct Expected {
    int32_t position;
    int32_t pattern;
    int32_t row;
    uint32_t value;
};

struct SongCase {
    const char* name;
    XmModule module;
    std::vector<Expected> expected;  // the first deliveries, in order
};

std::vector<SongCase> song_cases() {
    return {
        {"several values on one row arrive in channel order",
         make_module(4, 3, 125, {make_pattern(8, 4, {{3, 0, W, 5}, {3, 2, W, 9}, {3, 3, W, 1}})},
                     {0}),
         {{0, 0, 3, 5}, {0, 0, 3, 9}, {0, 0, 3, 1}, {0, 0, 3, 5}}},
        {"a pattern delay EE2 delivers the row's values three times",
         make_module(2, 3, 125, {make_pattern(4, 2, {{1, 0, W, 7}, {1, 1, E, 0xE2}, {2, 0, W, 8}})},
                     {0}),
         {{0, 0, 1, 7}, {0, 0, 1, 7}, {0, 0, 1, 7}, {0, 0, 2, 8}}},
        {"a pattern loop E62 delivers the looped rows again",
         make_module(
             2, 3, 125,
             {make_pattern(
                 8, 2,
                 {{0, 1, E, 0x60}, {1, 0, W, 3}, {2, 0, W, 4}, {2, 1, E, 0x62}, {3, 0, W, 5}})},
             {0}),
         {{0, 0, 1, 3},
          {0, 0, 2, 4},
          {0, 0, 1, 3},
          {0, 0, 2, 4},
          {0, 0, 1, 3},
          {0, 0, 2, 4},
          {0, 0, 3, 5}}},
        {"a pattern break D12 enters the next pattern at row 12",
         make_module(2, 3, 125,
                     {make_pattern(16, 2, {{1, 0, W, 1}, {1, 1, D, 0x12}}), make_pattern(16, 2, {}),
                      make_pattern(16, 2, {{2, 0, W, 2}, {12, 0, W, 3}, {13, 0, W, 4}})},
                     {0, 2}),
         {{0, 0, 1, 1}, {1, 2, 12, 3}, {1, 2, 13, 4}}},
        {"a position jump past the end goes to the restart position",
         make_module(2, 3, 125,
                     {make_pattern(2, 2, {{1, 0, W, 1}, {1, 1, B, 9}}),
                      make_pattern(2, 2, {{0, 0, W, 2}}), make_pattern(2, 2, {{0, 0, W, 3}})},
                     {0, 1, 2}, 1),
         {{0, 0, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 3}, {1, 1, 0, 2}, {2, 2, 0, 3}}},
        {"a restart position past the end restarts at position 0",
         make_module(2, 3, 125,
                     {make_pattern(2, 2, {{0, 1, W, 1}}), make_pattern(2, 2, {{0, 0, W, 2}})},
                     {0, 1}, 7),
         {{0, 0, 0, 1}, {1, 1, 0, 2}, {0, 0, 0, 1}, {1, 1, 0, 2}}},
        {"W00 delivers 0",
         make_module(2, 3, 125, {make_pattern(4, 2, {{2, 1, W, 0}, {3, 1, W, 255}})}, {0}),
         {{0, 0, 2, 0}, {0, 0, 3, 255}}},
        {"a 128-row pattern delivers on its rows 64 and 127",
         make_module(2, 1, 255,
                     {make_pattern(128, 2, {{64, 1, W, 40}, {127, 1, W, 41}}),
                      make_pattern(4, 2, {{0, 1, W, 42}})},
                     {0, 1}),
         {{0, 0, 64, 40}, {0, 0, 127, 41}, {1, 1, 0, 42}}},
        {"a one-tick row at 255 BPM ends a pattern, the next restores speed and tempo",
         make_module(
             3, 6, 125,
             {make_pattern(64, 3, {{63, 0, W, 1}, {63, 1, F, 1}, {63, 2, F, 255}}),
              make_pattern(64, 3, {{0, 0, W, 2}, {0, 1, F, 6}, {0, 2, F, 125}, {1, 0, W, 3}})},
             {0, 1}),
         {{0, 0, 63, 1}, {1, 1, 0, 2}, {1, 1, 1, 3}}},
    };
}

TEST(SyncDelivery, SongOrderTable) {
    for (const SongCase& c : song_cases()) {
        SCOPED_TRACE(c.name);
        const Playback p = play(c.module, c.expected.size(), 20);
        ASSERT_EQ(p.deliveries.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Delivery& d = p.deliveries[i];
            const Expected& e = c.expected[i];
            EXPECT_EQ(d.position, e.position);
            EXPECT_EQ(d.pattern, e.pattern);
            EXPECT_EQ(d.row, e.row);
            EXPECT_EQ(d.value, e.value);
            EXPECT_TRUE(d.position_current) << "the row must be current before its values";
        }
    }
}

// Speed 3 at 125 BPM: a tick is 2.5 / 125 s = 882 samples, a row 2646. A value is stamped
// with the first sample of its row and, when the main flow polls, delivered within one poll
// step after that sample is heard, never before.
TEST(SyncDelivery, ValuesSoundAtTheirRowAndArriveWhenHeard) {
    const XmModule m = make_module(
        2, 3, 125, {make_pattern(16, 2, {{1, 0, W, 1}, {5, 0, W, 2}, {15, 0, W, 3}})}, {0});
    const Playback p = play(m, 3, 5, Waiting::polling);
    ASSERT_EQ(p.deliveries.size(), 3u);
    const int64_t rows[] = {1, 5, 15};
    for (size_t i = 0; i < 3; ++i) {
        const Delivery& d = p.deliveries[i];
        EXPECT_EQ(d.sample, rows[i] * 2646);
        const platform::Ticks sounds = d.sample * platform::TICKS_PER_SAMPLE;
        EXPECT_GE(d.time, sounds);
        EXPECT_LT(d.time, sounds + platform::VIRTUAL_IDLE_STEP + platform::TICKS_PER_SAMPLE);
    }
}

TEST(SyncDelivery, VirtualDeviceIsDeterministic) {
    const XmModule m = make_module(
        4, 3, 140,
        {make_pattern(32, 4, {{0, 1, W, 9}, {4, 2, W, 10}, {9, 3, E, 0xE1}, {9, 0, W, 11}})},
        {0, 0});
    const Playback first = play(m, 1000, 3);
    const Playback second = play(m, 1000, 3);
    EXPECT_FALSE(first.deliveries.empty());
    EXPECT_EQ(first.deliveries, second.deliveries);
    EXPECT_EQ(first.audio, second.audio);
}

// With nobody taking the audio the mix is muted, which must not move a single delivery: the
// same values, rows, samples and times as with a listener.
TEST(SyncDelivery, UnheardMixDeliversTheSame) {
    for (const SongCase& c : song_cases()) {
        SCOPED_TRACE(c.name);
        const Playback heard = play(c.module, c.expected.size(), 20, Waiting::polling);
        const Playback unheard =
            play(c.module, c.expected.size(), 20, Waiting::polling, Listener::none);
        EXPECT_EQ(unheard.deliveries, heard.deliveries);
    }
}

// The player gets W blanked: the audio of a module with W cells and of the same module
// without them is the same, sample for sample.
TEST(SyncDelivery, SyncCellsAreSilent) {
    std::vector<Effect> notes_only;
    std::vector<Effect> with_syncs;
    for (int row = 0; row < 32; row += 2)
        with_syncs.push_back({row, 1, W, static_cast<uint8_t>(0x11 * (row % 8) + 3)});
    with_syncs.push_back({5, 0, W, 0x37});  // on the channel that plays the note
    XmPattern plain = make_pattern(32, 2, notes_only);
    XmPattern synced = make_pattern(32, 2, with_syncs);
    for (XmPattern* p : {&plain, &synced}) p->at(8, 1) = {xm_note(5, 7), 1, 0, 0, 0};
    const Playback silent = play(make_module(2, 3, 125, {plain}, {0}), 1000, 2);
    const Playback synced_run = play(make_module(2, 3, 125, {synced}, {0}), 1000, 2);
    ASSERT_EQ(silent.audio.size(), synced_run.audio.size());
    EXPECT_FALSE(synced_run.deliveries.empty());
    EXPECT_NE(std::count(silent.audio.begin(), silent.audio.end(), 0),
              static_cast<long>(silent.audio.size()));
    EXPECT_TRUE(silent.audio == synced_run.audio);
}

// A handler that waits for a retrace (a white flash) reaches the interrupt hook from inside
// the delivery: nothing is delivered there, and every value still arrives, in order.
int handler_depth = 0;
int deepest = 0;
std::vector<uint32_t> flashed;
void flashing_handler(uint32_t value, int32_t, int32_t) {
    ++handler_depth;
    deepest = std::max(deepest, handler_depth);
    flashed.push_back(value);
    platform::machine().wait_retrace();
    platform::machine().wait_retrace();
    read_song_position();
    --handler_depth;
}

TEST(SyncDelivery, DeliveryIsNotReentrant) {
    // Speed 1 at 255 BPM: rows of 9.8 ms, shorter than the two retraces each handler waits.
    const XmModule m = make_module(
        2, 1, 255, {make_pattern(8, 2, {{0, 1, W, 1}, {1, 1, W, 2}, {2, 1, W, 3}, {3, 1, W, 4}})},
        {0});
    write_module(m, "flash.xm");
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    setup_music();
    load_music("flash.xm");
    start_music();
    set_sync_callback(flashing_handler);
    flashed.clear();
    deepest = 0;
    while (flashed.size() < 4) machine.wait_retrace();
    stop_music();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(flashed, (std::vector<uint32_t>{1, 2, 3, 4}));
}

// The key break stops the kit from inside its own delivery: nothing more is delivered, and
// the machine's interrupt points go on without the kit.
std::vector<uint32_t> before_stop;
void stopping_handler(uint32_t value, int32_t, int32_t) {
    before_stop.push_back(value);
    if (value == 2) stop_music();
}

TEST(SyncDelivery, StoppingInsideTheCallbackEndsDelivery) {
    const XmModule m = make_module(
        2, 1, 255, {make_pattern(8, 2, {{0, 1, W, 1}, {1, 0, W, 2}, {1, 1, W, 3}, {2, 1, W, 4}})},
        {0});
    write_module(m, "stop.xm");
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    setup_music();
    load_music("stop.xm");
    start_music();
    set_sync_callback(stopping_handler);
    before_stop.clear();
    for (int i = 0; i < 100; ++i) machine.wait_retrace();
    read_song_position();
    EXPECT_EQ(before_stop, (std::vector<uint32_t>{1, 2}));
}

void exiting_handler(uint32_t, int32_t, int32_t) {
    stop_music();
    std::fputs("grey break deluxe\n", stdout);
    std::exit(255);
}

TEST(SyncDeliveryDeathTest, ExitInsideTheCallbackIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const XmModule m = make_module(2, 3, 125, {make_pattern(4, 2, {{1, 1, W, 1}})}, {0});
    write_module(m, "exit.xm");
    EXPECT_EXIT(
        {
            platform::VirtualMachine machine;
            platform::set_machine(&machine);
            select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
            setup_music();
            load_music("exit.xm");
            start_music();
            set_sync_callback(exiting_handler);
            for (;;) machine.wait_retrace();
        },
        testing::ExitedWithCode(255), "");
}

}  // namespace
