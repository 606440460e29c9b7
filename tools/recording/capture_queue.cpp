/*
 * Copies each capture item into a slot of a SlotRing. next() yields a slot, or nullptr, and
 * pushed() hands the filled slot to the second thread. A display keeps only the memory its mode
 * shows, and sound is kept as raw bytes with its frame count.
 */
#include "tools/recording/capture_queue.h"

#include "platform/vga.h"

bool CaptureQueue::push_screen(const platform::DisplayState& screen) {
    CaptureItem* slot = ring_.next();
    // No slot means the work has failed, and the item is dropped.
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::screen;
    slot->mode = screen.mode;
    slot->dac.assign(screen.dac, screen.dac + platform::DAC_BYTES);
    // Only what the mode shows: an index byte or two bytes of RGB565 a pixel, or nothing.
    constexpr size_t pixels = platform::DISPLAY_WIDTH * platform::DISPLAY_HEIGHT;
    // MODE_HICOLOR takes two bytes per pixel and MODE_VGA256 one; any other mode copies no memory,
    // only its mode and DAC.
    const size_t shown = screen.mode == platform::MODE_HICOLOR  ? 2 * pixels
                         : screen.mode == platform::MODE_VGA256 ? pixels
                                                                : 0;
    slot->bytes.assign(screen.memory, screen.memory + shown);
    ring_.pushed();
    return true;
}

bool CaptureQueue::push_picture(const uint8_t* rgb) {
    CaptureItem* slot = ring_.next();
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::picture;
    slot->bytes.assign(rgb, rgb + platform::SCREEN_RGB_BYTES);
    ring_.pushed();
    return true;
}

bool CaptureQueue::push_sound(const int16_t* frames, int64_t count) {
    CaptureItem* slot = ring_.next();
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::sound;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
    // Two int16 samples per stereo frame: 1000 frames give 4000 bytes.
    slot->bytes.assign(bytes, bytes + static_cast<size_t>(count) * 2 * sizeof(int16_t));
    slot->sound_frames = count;
    ring_.pushed();
    return true;
}
