// The sound device in a web page: the page's Web Audio context at 44100 Hz, 16-bit stereo
// rendered on the page's one thread whenever the browser asks for more (a script processor
// node of WEB_AUDIO_BUFFER_FRAMES frames), and the frame being heard taken from the context's
// output timestamp. The browser side is in platform/web_machine.js (Module.webAudio).
#include <emscripten.h>

#include <cstdint>

#include "platform/audio.h"

namespace {

// Frames asked of the render call at a time: 93 ms, so that a busy page does not starve the
// output. Sync values are delivered when heard, whatever the buffering.
constexpr int WEB_AUDIO_BUFFER_FRAMES = 4096;

struct WebAudioDevice {
    bool open = false;
    platform::AudioRender render = nullptr;
    void* user = nullptr;
    int16_t buffer[WEB_AUDIO_BUFFER_FRAMES * 2];  // left, right interleaved
    int64_t frames_rendered = 0;
    int64_t last_heard = -1;
};

WebAudioDevice device;

}  // namespace

EM_JS(int, page_audio_available, (), { return Module.webAudio.available() ? 1 : 0; });
EM_JS(int, page_audio_open, (int16_t * buffer, int frames), {
    return Module.webAudio.open(buffer, frames) ? 1 : 0;
});
EM_JS(void, page_audio_resume, (), { Module.webAudio.resume(); });
EM_JS(double, page_audio_heard_frame, (), { return Module.webAudio.heardFrame(); });
EM_JS(double, page_audio_latency_frames, (), { return Module.webAudio.latencyFrames(); });
EM_JS(void, page_audio_close, (), { Module.webAudio.close(); });

// Called by the browser side each time the output needs a buffer: fills the device buffer.
extern "C" EMSCRIPTEN_KEEPALIVE void greytide_web_audio_render() {
    if (!device.open) return;
    device.render(device.user, device.buffer, WEB_AUDIO_BUFFER_FRAMES);
    device.frames_rendered += WEB_AUDIO_BUFFER_FRAMES;
}

namespace platform {

AudioOutputs list_audio_outputs() {
    AudioOutputs outputs;
    // The page makes its context on the click that starts the show ("Play"); without one there
    // is no output.
    if (page_audio_available() != 0) outputs.driver = "Web Audio";
    return outputs;
}

bool open_audio(const std::string& /*name*/, AudioRender render, void* user, std::string& error) {
    device.render = render;
    device.user = user;
    device.frames_rendered = 0;
    device.last_heard = -1;
    if (page_audio_open(device.buffer, WEB_AUDIO_BUFFER_FRAMES) == 0) {
        error = "the page has no Web Audio context at 44100 Hz";
        return false;
    }
    device.open = true;
    return true;
}

void resume_audio() {
    if (device.open) page_audio_resume();
}

int64_t audio_heard_frame() {
    if (!device.open) return device.last_heard;
    // The output's own clock, which can run a little past what was rendered when the page
    // falls behind: never past the last frame rendered, and never back.
    int64_t heard = static_cast<int64_t>(page_audio_heard_frame());
    if (heard > device.frames_rendered - 1) heard = device.frames_rendered - 1;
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
