#include "platform/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/audio.h"
#include "platform/machine.h"
#include "platform/rendered_frames.h"

namespace platform {

namespace {

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    AudioRender render = nullptr;
    void* user = nullptr;
    int latency_frames = 0;
    // The output's frames, rendered and kept for a replay after a pause, and the frame the next
    // render call outputs first: the audio thread's, and the main flow's while the output is
    // paused (SDL's pause takes the device's lock, under which the render call runs).
    RenderedFrames frames;
    int64_t next_frame = 0;

    // The last render call, published to the main flow under a sequence count (odd while the
    // audio thread writes): the frames rendered before it and its time in steady-clock ns.
    // Every access is sequentially consistent, so a read between two equal even counts saw no
    // write of the audio thread (no fences: ThreadSanitizer can check this form).
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> call_first_frame{0};
    std::atomic<int64_t> call_frames{0};
    std::atomic<int64_t> call_time_ns{0};
    std::atomic<bool> called{false};

    int64_t last_heard = -1;  // main flow: what audio_heard_frame returned last

    // The main flow's: resume_audio has started the output; the viewer has paused the output
    // (this one or the next opened), and then the frame heard follows the machine's clock from
    // `held_frame` at `held_ticks`.
    bool started = false;
    bool paused = false;
    int64_t held_frame = -1;
    Ticks held_ticks = 0;
};

AudioDevice device;
bool subsystem_started = false;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libasound's error handler type (alsa/error.h), declared here: the library is SDL's to load.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// libasound writes its own diagnostics to standard error (eight lines when there is no sound
// card) before it returns the error that SDL reports anyway. Once SDL has loaded it, its
// handler is pointed at nothing; where SDL did not load it, nothing is loaded here.
void quiet_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (alsa == nullptr) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(ignore_alsa_error);
    dlclose(alsa);  // only drops the count this call added: SDL keeps the library loaded
}

bool start_subsystem() {
    if (!subsystem_started) {
        subsystem_started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (subsystem_started) quiet_alsa();
    }
    return subsystem_started;
}

void SDLCALL audio_callback(void* /*userdata*/, Uint8* stream, int len) {
    const int frames = len / 4;  // 2 channels x 16 bits
    const int64_t first = device.next_frame;
    const int64_t time = now_ns();
    device.frames.output(first, reinterpret_cast<int16_t*>(stream), frames, device.render,
                         device.user);
    device.next_frame += frames;

    const uint32_t s = device.sequence.load();
    device.sequence.store(s + 1);
    device.call_first_frame.store(first);
    device.call_frames.store(frames);
    device.call_time_ns.store(time);
    device.sequence.store(s + 2);
    device.called.store(true);
}

}  // namespace

AudioOutputs list_audio_outputs() {
    AudioOutputs outputs;
    if (!start_subsystem()) return outputs;
    const char* driver = SDL_GetCurrentAudioDriver();
    outputs.driver = driver != nullptr ? driver : "";
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) outputs.names.emplace_back(name);
    }
    char* default_name = nullptr;
    SDL_AudioSpec format;
    if (SDL_GetDefaultAudioInfo(&default_name, &format, 0) == 0 && default_name != nullptr) {
        outputs.default_name = default_name;
        SDL_free(default_name);
    }
    return outputs;
}

Result<> open_audio(const std::string& name, AudioRender render, void* user) {
    if (!start_subsystem()) return {FileFault::failed, SDL_GetError()};
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = audio_callback;
    // Set before SDL starts the audio thread, which reads them.
    device.render = render;
    device.user = user;
    device.frames.clear();
    device.next_frame = 0;
    device.called.store(false);
    device.last_heard = -1;
    device.started = false;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware wants.
    device.id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (device.id == 0) return {FileFault::failed, SDL_GetError()};
    // A real device sounds the buffer just rendered after the one it is playing; SDL's dummy
    // and disk drivers take each buffer at once and then wait as long as it would play.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool consumed_at_once = driver != nullptr && (std::strcmp(driver, "dummy") == 0 ||
                                                        std::strcmp(driver, "disk") == 0);
    device.latency_frames = consumed_at_once ? 0 : have.samples;
    return {};
}

void resume_audio() {
    if (device.id == 0) return;
    device.started = true;
    if (device.paused) {
        // Paused before the start: frame 0 is heard one sample after now on the show's clock.
        device.held_frame = -1;
        device.held_ticks = machine().now();
    } else {
        SDL_PauseAudioDevice(device.id, 0);
    }
}

void pause_audio() {
    if (device.paused) return;
    if (device.id != 0 && device.started) {
        device.held_frame = audio_heard_frame();
        device.held_ticks = machine().now();
        SDL_PauseAudioDevice(device.id, 1);  // returns once no render call runs
    }
    device.paused = true;
}

void play_audio() {
    if (!device.paused) return;
    if (device.id == 0 || !device.started) {
        device.paused = false;
        return;
    }
    const int64_t heard = audio_heard_frame();
    device.paused = false;
    // Until the next render call the frame heard stays where it stands: the last call's estimate
    // would run on into the frames about to be played again.
    device.called.store(false);
    device.next_frame = std::max(heard + 1, device.frames.oldest());
    SDL_PauseAudioDevice(device.id, 0);
}

int64_t audio_heard_frame() {
    if (device.id != 0 && device.paused) {
        if (!device.started) return device.last_heard;
        // One frame per sample of the show's clock; the frames passed are rendered unheard, so
        // that the song and its events move on with the show.
        const int64_t heard =
            device.held_frame + (machine().now() - device.held_ticks) / TICKS_PER_SAMPLE;
        device.frames.render_to(heard + 1, device.render, device.user);
        device.last_heard = std::max(device.last_heard, heard);
        return device.last_heard;
    }
    if (device.id == 0 || !device.called.load(std::memory_order_acquire)) return device.last_heard;
    int64_t first, frames, time;
    uint32_t s0, s1;
    do {
        s0 = device.sequence.load();
        first = device.call_first_frame.load();
        frames = device.call_frames.load();
        time = device.call_time_ns.load();
        s1 = device.sequence.load();
    } while ((s0 & 1) != 0 || s0 != s1);

    // Frames heard since the call, at the device's rate; never past what was rendered.
    const int64_t elapsed = (now_ns() - time) * AUDIO_RATE / 1'000'000'000;
    int64_t heard = first - device.latency_frames + elapsed;
    if (heard > first + frames - 1) heard = first + frames - 1;
    if (heard > device.last_heard) device.last_heard = heard;
    return device.last_heard;
}

int audio_latency_frames() {
    return device.latency_frames;
}

void close_audio() {
    if (device.id != 0) {
        SDL_CloseAudioDevice(device.id);  // waits for a running render call to end
        device.id = 0;
        device.started = false;
    }
    if (subsystem_started) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_started = false;
    }
}

// SDL's output is fed by the render call: the kit mixes the module itself.
void audio_give_module(const uint8_t* /*bytes*/, size_t /*size*/) {}

bool audio_take_event(AudioSongEvent& /*event*/) {
    return false;
}

void audio_start_song_at(int64_t /*frame*/) {}

bool audio_lost() {
    return false;
}

}  // namespace platform
