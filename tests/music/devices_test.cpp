// The devices: what the sound-card line shows, the virtual device's sink, the SDL output through
// SDL's dummy driver, and the sync lister.
#include "music/devices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "music/music.h"
#include "music_fixture.h"
#include "platform/audio.h"

namespace {

constexpr uint8_t W = XM_EFFECT_W;

TEST(MusicDevices, SoundCardLineNamesTheChosenDevice) {
    struct Case {
        MusicDeviceChoice choice;
        const char* device_name;
        const char* card_name;
    };
    enter_scratch_directory();
    const Case cases[] = {
        {{MusicDevice::virtual_audio, "", nullptr, nullptr}, "Virtual audio", "No output"},
        {{MusicDevice::no_sound, "", nullptr, nullptr}, "No Sound", "No Sound"},
    };
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    for (const Case& c : cases) {
        select_music_device(c.choice);
        setup_music();
        EXPECT_STREQ(sound_card.device_name, c.device_name);
        EXPECT_STREQ(sound_card.card_name, c.card_name);
        EXPECT_EQ(sound_card.port, 0u);
        EXPECT_EQ(sound_card.irq, -1);
        EXPECT_EQ(sound_card.dma, -1);
        stop_music();
    }
}

void keep(void* user, const int16_t* frames, int count) {
    auto* audio = static_cast<std::vector<int16_t>*>(user);
    audio->insert(audio->end(), frames, frames + 2 * count);
}

// The sink gets every frame up to the sample being heard when the kit stops, once.
TEST(MusicDevices, VirtualDeviceHandsEveryFrameToTheSink) {
    write_module(make_module(2, 3, 125, {make_pattern(16, 2, {})}, {0}), "sink.xm");
    std::vector<int16_t> audio;
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", keep, &audio});
    setup_music();
    load_music("sink.xm");
    start_music();
    for (int i = 0; i < 35; ++i) machine.wait_retrace();
    stop_music();
    // 35 retrace periods of 800 x 449 pixel clocks, in samples, and the one sample being heard.
    const size_t frames =
        static_cast<size_t>(35 * platform::TICKS_PER_RETRACE / platform::TICKS_PER_SAMPLE + 1);
    EXPECT_EQ(audio.size(), 2 * frames);
}

// The SDL output, through SDL's dummy driver (it takes each buffer at once and waits as long
// as it would play): values arrive in order and not before their sample is heard, and once
// stop_music has returned the audio thread renders nothing more.
std::vector<uint32_t> sdl_values;
bool sdl_heard_in_time = true;
void sdl_record(uint32_t value, int32_t, int32_t) {
    sdl_values.push_back(value);
    if (platform::audio_heard_frame() < music_delivery_sample()) sdl_heard_in_time = false;
}
std::atomic<int64_t> sdl_frames{0};
void count_frames(void*, const int16_t*, int count) {
    sdl_frames += count;
}

TEST(MusicDevices, SdlOutputDeliversInOrderAndStopsBeforeReturning) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Speed 1 at 255 BPM: a row every 9.8 ms; values on rows 2, 4, ... 20.
    std::vector<Effect> effects;
    for (int row = 2; row <= 20; row += 2)
        effects.push_back({row, 1, W, static_cast<uint8_t>(row)});
    write_module(make_module(2, 1, 255, {make_pattern(32, 2, effects)}, {0}), "sdl.xm");
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::sdl, "", count_frames, nullptr});
    setup_music();
    EXPECT_STREQ(sound_card.device_name, "SDL audio (dummy)");
    load_music("sdl.xm");
    start_music();
    set_sync_callback(sdl_record);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sdl_values.size() < 10 && std::chrono::steady_clock::now() < give_up) {
        read_song_position();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop_music();
    const int64_t frames_at_stop = sdl_frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sdl_frames, frames_at_stop);
    EXPECT_GT(frames_at_stop, 0);
    // The song loops every 314 ms; a main flow held up that long by a busy machine takes a
    // second pass in the same interrupt point. Each pass must bring all ten values in order.
    ASSERT_GE(sdl_values.size(), 10u);
    for (size_t i = 0; i < sdl_values.size(); ++i)
        EXPECT_EQ(sdl_values[i], 2 * (i % 10 + 1)) << "value " << i;
    EXPECT_TRUE(sdl_heard_in_time);
}

}  // namespace
