/*
 * Keeps the last KEPT stereo frames in a ring, with frame n at index n % KEPT. output copies kept
 * frames from `first` up to rendered_, then renders the rest through render_kept, which appends
 * them to the ring. render_to renders into scratch space that is never heard.
 */
#include "platform/rendered_frames.h"

#include <algorithm>
#include <cstring>

namespace platform {

void RenderedFrames::render_kept(int16_t* out, int count, AudioRender render, void* user) {
    render(user, out, count);
    for (int done = 0; done < count;) {
        const int64_t at = (rendered_ + done) % KEPT;
        // A run stops at the ring's end so that memcpy never wraps. For example, from index 8190
        // with 5 frames, it copies 2 frames and then 3 from index 0. Each frame is 4 bytes.
        const int run = static_cast<int>(std::min<int64_t>(count - done, KEPT - at));
        std::memcpy(&kept_[static_cast<size_t>(at) * 2], out + static_cast<ptrdiff_t>(done) * 2,
                    static_cast<size_t>(run) * 4);
        done += run;
    }
    rendered_ += count;
}

void RenderedFrames::output(int64_t first, int16_t* out, int count, AudioRender render,
                            void* user) {
    int done = 0;
    // Frames at or past rendered_ are not kept yet, so copying stops there.
    while (done < count && first + done < rendered_) {
        const int64_t at = (first + done) % KEPT;
        const int run = static_cast<int>(
            std::min<int64_t>({count - done, KEPT - at, rendered_ - (first + done)}));
        std::memcpy(out + static_cast<ptrdiff_t>(done) * 2, &kept_[static_cast<size_t>(at) * 2],
                    static_cast<size_t>(run) * 4);
        done += run;
    }
    if (done < count)
        render_kept(out + static_cast<ptrdiff_t>(done) * 2, count - done, render, user);
}

void RenderedFrames::render_to(int64_t end, AudioRender render, void* user) {
    int16_t unheard[AUDIO_BUFFER_FRAMES * 2];
    while (rendered_ < end) {
        // Chunks of at most AUDIO_BUFFER_FRAMES fit in `unheard`.
        const int count = static_cast<int>(std::min<int64_t>(end - rendered_, AUDIO_BUFFER_FRAMES));
        render_kept(unheard, count, render, user);
    }
}

}  // namespace platform
