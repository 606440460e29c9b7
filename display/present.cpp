#include <cstring>

#include "common/pictures.h"
#include "display/display.h"
#include "platform/machine.h"

uint32_t video_window = VIDEO_WINDOW_ADDRESS;
uint8_t vesa_status = 0;

namespace {

// The two block copies of a present, in 32-bit words: 16384 words through position 0 and
// 15616 through position 1.
constexpr int FIRST_COPY_WORDS = platform::WINDOW_BYTES / 4;
constexpr int SECOND_COPY_WORDS =
    (static_cast<int>(sizeof(HiColorImage)) - platform::WINDOW_BYTES) / 4;

void copy_words(uint8_t* target, const uint8_t* source, int words) {
    std::memcpy(target, source, static_cast<size_t>(words) * 4);
}

}  // namespace

uint8_t* window_memory(uint32_t address) {
    return platform::machine().window() + (address - VIDEO_WINDOW_ADDRESS);
}

void set_video_mode(int mode) {
    platform::machine().set_mode(mode);
}

uint8_t set_hicolor_mode() {
    vesa_status = platform::machine().set_vesa_mode(platform::MODE_HICOLOR);
    return vesa_status;
}

void wait_retrace() {
    platform::machine().wait_retrace();
}

void set_window(int position) {
    platform::machine().set_window(position);
}

// A present started by the sync handler cannot fall between this present's window move and its
// copy: the handler runs only at interrupt points, and the only one here is inside the retrace
// wait, before either window move.
// While pictures are skipped the window still moves (its position is the card's state) and
// nothing is copied: display memory is written whole again before anyone sees it.
void present_frame(const HiColorImage& image) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    wait_retrace();
    set_window(0);
    if (!pictures_skipped) copy_words(window_memory(video_window), bytes, FIRST_COPY_WORDS);
    set_window(1);
    if (!pictures_skipped) {
        copy_words(window_memory(video_window), bytes + platform::WINDOW_BYTES, SECOND_COPY_WORDS);
    }
    platform::machine().display_written();
}
