#include "music/xm_player.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace {

// libxmp's player volume (XMP_PLAYER_VOLUME), 0 to 200: 100 is the module's own loudness and
// libxmp's default.
constexpr int FULL_VOLUME = 100;

xmp_context context_of(const XmPlayer& player) {
    return static_cast<xmp_context>(player.context);
}

const char* xmp_text(int code) {
    switch (-code) {
        case XMP_ERROR_FORMAT:
            return "Unsupported module format";
        case XMP_ERROR_LOAD:
            return "Module could not be loaded";
        case XMP_ERROR_SYSTEM:
            return "System error while loading the module";
        case XMP_ERROR_STATE:
            return "Player in the wrong state";
        case XMP_ERROR_INVALID:
            return "Invalid player parameter";
        default:
            return "Internal player error";
    }
}

// Plays one tick into player.tick and posts its events. A tick at frame 0 starts a row (also a
// row that a pattern loop repeats onto itself); a later tick at a multiple of the speed is a
// pattern-delay repeat of the row, which delivers its values again.
void play_tick(XmPlayer& player) {
    xmp_context ctx = context_of(player);
    xmp_play_frame(ctx);
    xmp_frame_info info;
    xmp_get_frame_info(ctx, &info);

    // 2 channels x 16 bits a frame; the buffer never holds more than one tick at the lowest BPM.
    player.tick_frames = std::min(info.buffer_size / 4, static_cast<int>(player.tick.size() / 2));
    std::memcpy(player.tick.data(), info.buffer, static_cast<size_t>(player.tick_frames) * 4);
    player.tick_used = 0;
    player.loops = info.loop_count;

    const bool row_start = info.frame == 0;
    const bool row_repeat = info.frame > 0 && info.speed > 0 && info.frame % info.speed == 0;
    if (!row_start && !row_repeat) return;

    MusicEvent e{};
    e.sample = player.frames_out;
    e.position = static_cast<int16_t>(info.pos);
    e.pattern = static_cast<int16_t>(info.pattern);
    e.row = static_cast<int16_t>(info.row);
    e.kind = MusicEvent::ROW;
    player.queue.push(e);
    const SyncValues syncs = player.song->syncs(info.pattern, info.row);
    e.kind = MusicEvent::SYNC;
    for (int i = 0; i < syncs.count; ++i) {
        e.value = syncs.values[i];
        player.queue.push(e);
    }
}

}  // namespace

Result<> load_player(XmPlayer& player, const XmSong& song) {
    xmp_context ctx = xmp_create_context();
    if (ctx == nullptr) return Failure{FileFault::failed, "Out of memory"};
    const int result = xmp_load_module_from_memory(ctx, song.player_copy.data(),
                                                   static_cast<long>(song.player_copy.size()));
    if (result != 0) {
        xmp_free_context(ctx);
        return Failure{FileFault::failed, xmp_text(result)};
    }
    player.context = ctx;
    player.song = &song;
    player.tick.assign(XMP_MAX_FRAMESIZE, 0);
    return {};
}

Result<> start_player(XmPlayer& player) {
    xmp_context ctx = context_of(player);
    const int result = xmp_start_player(ctx, MUSIC_RATE, 0);
    if (result != 0) return Failure{FileFault::failed, xmp_text(result)};
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    // XM panning is per channel and absolute: no narrowing of the stereo image.
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    player.tick_frames = 0;
    player.tick_used = 0;
    player.frames_out = 0;
    player.loops = 0;
    return {};
}

void silence_player(XmPlayer& player) {
    // A voice at volume 0 is stepped on without being mixed; the timing does not depend on it.
    xmp_set_player(context_of(player), XMP_PLAYER_VOLUME, 0);
}

void unsilence_player(XmPlayer& player) {
    xmp_set_player(context_of(player), XMP_PLAYER_VOLUME, FULL_VOLUME);
}

int render_player(XmPlayer& player, int16_t* out, int frames) {
    const uint32_t tick_events = 1 + static_cast<uint32_t>(player.song->channels);
    int done = 0;
    while (done < frames) {
        if (player.tick_used == player.tick_frames) {
            if (!player.queue.has_room(tick_events)) break;
            play_tick(player);
            if (player.tick_frames == 0) break;  // a stopped player renders nothing
            continue;
        }
        const int n = std::min(frames - done, player.tick_frames - player.tick_used);
        std::memcpy(out + 2 * done, player.tick.data() + 2 * player.tick_used,
                    static_cast<size_t>(n) * 4);
        player.tick_used += n;
        player.frames_out += n;
        done += n;
    }
    return done;
}

void skip_player(XmPlayer& player, int frames) {
    player.frames_out += frames;
}

void release_player(XmPlayer& player) {
    xmp_context ctx = context_of(player);
    if (ctx == nullptr) return;
    if (xmp_get_player(ctx, XMP_PLAYER_STATE) == XMP_STATE_PLAYING) xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    player.context = nullptr;
}
