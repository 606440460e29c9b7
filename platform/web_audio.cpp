// The sound device in a web page: the page's Web Audio context at 44100 Hz, and an audio
// worklet that mixes the song itself, off the page's thread, with the music kit's own player
// built as a small WebAssembly module of its own (web/mixer.cpp). The worklet sends the events
// of its mix back stamped with the song's frame; the output's frame being heard comes from the
// context's output timestamp. The browser side is in platform/web_machine.js (Module.webAudio).
#include <emscripten.h>

#include <cstdint>

#include "platform/audio.h"

namespace {

// An event as the browser side hands it over: frame, kind (0 row, 1 sync), value, position,
// pattern, row.
constexpr int EVENT_FIELDS = 6;

struct WebAudioDevice {
    bool open = false;
    int64_t last_heard = -1;
};

WebAudioDevice device;

}  // namespace

EM_JS(int, page_audio_available, (), { return Module.webAudio.available() ? 1 : 0; });
EM_JS(int, page_audio_open, (), { return Module.webAudio.open() ? 1 : 0; });
EM_JS(void, page_audio_give_module, (const uint8_t* bytes, int size),
      { Module.webAudio.giveModule(HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, page_audio_start_at, (double frame), { Module.webAudio.startAt(frame); });
EM_JS(void, page_audio_resume, (), { Module.webAudio.resume(); });
EM_JS(double, page_audio_heard_frame, (), { return Module.webAudio.heardFrame(); });
EM_JS(double, page_audio_mixed_frames, (), { return Module.webAudio.mixedFrames(); });
EM_JS(double, page_audio_latency_frames, (), { return Module.webAudio.latencyFrames(); });
EM_JS(int, page_audio_take_event, (double* fields), {
    return Module.webAudio.takeEvent(HEAPF64.subarray(fields >> 3, (fields >> 3) + 6)) ? 1 : 0;
});
EM_JS(int, page_audio_lost, (), { return Module.webAudio.lost() ? 1 : 0; });
EM_JS(void, page_audio_close, (), { Module.webAudio.close(); });

namespace platform {

AudioOutputs list_audio_outputs() {
    AudioOutputs outputs;
    // The page makes its context and worklet on the click that starts the show ("Play");
    // without them there is no output.
    if (page_audio_available() != 0) outputs.driver = "Web Audio";
    return outputs;
}

Result<> open_audio(const std::string& /*name*/, AudioRender /*render*/, void* /*user*/) {
    // The worklet mixes the song: the render call is never made.
    device.last_heard = -1;
    if (page_audio_open() == 0)
        return {FileFault::failed, "the page has no audio worklet at 44100 Hz"};
    device.open = true;
    return {};
}

void audio_give_module(const uint8_t* bytes, size_t size) {
    if (device.open) page_audio_give_module(bytes, static_cast<int>(size));
}

bool audio_take_event(AudioSongEvent& event) {
    double fields[EVENT_FIELDS];
    if (!device.open || page_audio_take_event(fields) == 0) return false;
    event.frame = static_cast<int64_t>(fields[0]);
    event.kind = fields[1] == 0 ? AudioSongEvent::ROW : AudioSongEvent::SYNC;
    event.value = static_cast<int>(fields[2]);
    event.position = static_cast<int>(fields[3]);
    event.pattern = static_cast<int>(fields[4]);
    event.row = static_cast<int>(fields[5]);
    return true;
}

void audio_start_song_at(int64_t frame) {
    if (device.open) page_audio_start_at(static_cast<double>(frame));
}

bool audio_lost() {
    return device.open && page_audio_lost() != 0;
}

void resume_audio() {
    if (device.open) page_audio_resume();
}

int64_t audio_heard_frame() {
    if (!device.open) return device.last_heard;
    // The output's own clock, never past the last frame whose events have arrived (so that every
    // event up to the frame heard is in hand), and never back.
    int64_t heard = static_cast<int64_t>(page_audio_heard_frame());
    const int64_t mixed = static_cast<int64_t>(page_audio_mixed_frames());
    if (heard > mixed - 1) heard = mixed - 1;
    if (heard > device.last_heard) device.last_heard = heard;
    return device.last_heard;
}

int audio_latency_frames() {
    return device.open ? static_cast<int>(page_audio_latency_frames()) : 0;
}

void close_audio() {
    if (!device.open) return;
    page_audio_close();
    device.open = false;
}

}  // namespace platform
