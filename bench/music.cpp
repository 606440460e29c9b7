// The music kit's costs.
//
// BM_MixOneSecondOf8Channels: libxmp renders one second of an 8-channel module (eight looped
// 16-bit samples sounding at once, spline interpolation, 44100 Hz stereo) through the kit's
// player, events and all. The counter core_percent is the share of one core that real-time
// playback takes: the time per iteration over one second.
//
// BM_SyncOffsetOnSdlDevice: the A/V offset of delivered sync values on the SDL output, measured
// through SDL's dummy driver. The dummy driver takes each buffer at once and then waits as long
// as the buffer would play, so the sample it is "playing" at any moment is known: a buffer of n
// frames handed over at time t sounds its frame i at t + i / 44100 s. The sink records the
// time of every buffer and its first frame; a small machine makes a retrace wait every
// 1 / 70.086 s (the only interrupt point, as in a scene's frame loop); the sync callback records
// when each value arrives. The offset of a value is its arrival time minus the time its sample
// sounds. Counters: mean, median, 95th percentile, smallest and largest offset in ms over ten
// seconds of values. A negative offset of a few hundredths of a millisecond is the time the
// render call takes: the kit's estimate starts its clock before the buffer is rendered, the
// bench's after.
#include "music/music.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "music/devices.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/machine.h"
#include "tools/formats/xm_writer.h"

namespace {

constexpr int CHANNELS = 8;

// CPU time of this thread: the cost of mixing, whatever else the machine runs.
double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Eight channels, each holding a long note of its own pitch on a looped 16-bit saw wave, with
// a sync value on every row (60 ms apart).
XmModule eight_channel_module() {
    XmModule m;
    m.channels = CHANNELS;
    m.speed = 3;
    m.bpm = 125;
    XmInstrument saw;
    saw.sixteen_bit = true;
    for (int i = 0; i < 2048; ++i)
        saw.data.push_back(static_cast<int16_t>((i % 256) * 200 - 25600));
    saw.loop = XmLoop::forward;
    saw.loop_length = 2048;
    saw.volume = 40;
    m.instruments.push_back(saw);
    XmPattern p(64, CHANNELS);
    for (int c = 0; c < CHANNELS; ++c) p.at(0, c) = {xm_note(3 + c % 3, (c * 5) % 12), 1, 0, 0, 0};
    for (int row = 0; row < 64; ++row) {
        p.at(row, row % CHANNELS).effect = XM_EFFECT_W;
        p.at(row, row % CHANNELS).param = static_cast<uint8_t>(row);
    }
    m.patterns.push_back(p);
    m.order = {0};
    return m;
}

void BM_MixOneSecondOf8Channels(benchmark::State& state) {
    const std::vector<uint8_t> bytes = write_xm(eight_channel_module());
    XmSong song;
    read_xm(bytes.data(), bytes.size(), song);
    XmPlayer player;
    if (!load_player(player, song).ok() || !start_player(player).ok()) {
        state.SkipWithError("the module does not play");
        return;
    }
    std::vector<int16_t> out(2 * MUSIC_RATE);
    const double cpu_start = thread_cpu_seconds();
    for (auto _ : state) {
        int done = 0;
        while (done < MUSIC_RATE) {
            done += render_player(player, out.data() + 2 * done, MUSIC_RATE - done);
            while (player.queue.front() != nullptr) player.queue.pop();
        }
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one second of music: its time over a second is the share of a core.
    state.counters["core_percent"] =
        100.0 * (thread_cpu_seconds() - cpu_start) / static_cast<double>(state.iterations());
    release_player(player);
}
BENCHMARK(BM_MixOneSecondOf8Channels)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point origin, Clock::time_point t) {
    return std::chrono::duration<double>(t - origin).count();
}

// A machine with a real clock whose only interrupt point is the retrace wait.
class RetraceClock : public platform::Machine {
  public:
    Clock::time_point origin = Clock::now();
    void set_mode(int) override {}
    uint8_t set_vesa_mode(int) override { return 0; }
    void display_written() override {}
    void wait_retrace() override {
        platform::run_interrupt_hook();
        const platform::Ticks t = now();
        const platform::Ticks next =
            (t / platform::TICKS_PER_RETRACE + 1) * platform::TICKS_PER_RETRACE;
        // Ticks to ns in 128 bits: ten seconds of ticks times 10^9 would not fit in 64.
        const auto ns = static_cast<int64_t>(static_cast<__int128>(next) * 1'000'000'000 /
                                             platform::TICKS_PER_SECOND);
        std::this_thread::sleep_until(origin + std::chrono::nanoseconds(ns));
    }
    void idle() override { platform::run_interrupt_hook(); }
    void pump() override { platform::run_interrupt_hook(); }
    bool key_waiting() override { return false; }
    platform::Ticks now() override {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count();
        return static_cast<platform::Ticks>(static_cast<__int128>(ns) * platform::TICKS_PER_SECOND /
                                            1'000'000'000);
    }

  protected:
    void set_clock(platform::Ticks ticks) override {
        origin = Clock::now() -
                 std::chrono::nanoseconds(static_cast<int64_t>(
                     static_cast<__int128>(ticks) * 1'000'000'000 / platform::TICKS_PER_SECOND));
    }
};

struct BufferTime {
    int64_t first_frame;
    Clock::time_point time;
};
std::mutex buffers_lock;
std::vector<BufferTime> buffers;
int64_t frames_handed = 0;  // audio thread only

void note_buffer(void*, const int16_t*, int count) {
    const Clock::time_point t = Clock::now();
    std::lock_guard<std::mutex> hold(buffers_lock);
    buffers.push_back({frames_handed, t});
    frames_handed += count;
}

struct Arrival {
    int64_t sample;
    Clock::time_point time;
};
std::vector<Arrival> arrivals;

void note_arrival(uint32_t, int32_t, int32_t) {
    arrivals.push_back({music_delivery_sample(), Clock::now()});
}

void BM_SyncOffsetOnSdlDevice(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* name = "avbench.xm";
    if (!write_xm_file(eight_channel_module(), name).ok()) std::abort();
    std::vector<double> offsets_ms;
    for (auto _ : state) {
        RetraceClock machine;
        platform::set_machine(&machine);
        buffers.clear();
        arrivals.clear();
        frames_handed = 0;
        select_music_device({MusicDevice::sdl, "", note_buffer, nullptr});
        setup_music();
        load_music(name);
        start_music();
        set_sync_callback(note_arrival);
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) machine.wait_retrace();
        stop_music();
        platform::set_machine(nullptr);

        for (const Arrival& a : arrivals) {
            // The buffer that holds the value's sample, and when that sample sounded.
            auto it =
                std::upper_bound(buffers.begin(), buffers.end(), a.sample,
                                 [](int64_t s, const BufferTime& b) { return s < b.first_frame; });
            if (it == buffers.begin()) continue;
            --it;
            const double sounds = seconds_since(machine.origin, it->time) +
                                  static_cast<double>(a.sample - it->first_frame) / MUSIC_RATE;
            offsets_ms.push_back(1000.0 * (seconds_since(machine.origin, a.time) - sounds));
        }
    }
    std::remove(name);
    if (offsets_ms.empty()) {
        state.SkipWithError("no sync value arrived");
        return;
    }
    std::sort(offsets_ms.begin(), offsets_ms.end());
    double sum = 0;
    for (double o : offsets_ms) sum += o;
    const size_t n = offsets_ms.size();
    state.counters["values"] = static_cast<double>(n);
    state.counters["offset_mean_ms"] = sum / static_cast<double>(n);
    state.counters["offset_median_ms"] = offsets_ms[n / 2];
    state.counters["offset_p95_ms"] = offsets_ms[n * 95 / 100];
    state.counters["offset_min_ms"] = offsets_ms.front();
    state.counters["offset_max_ms"] = offsets_ms.back();
}
BENCHMARK(BM_SyncOffsetOnSdlDevice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
