// Pacing: the show's frames (70.086 a second) on a screen or in a recording that runs at another
// rate. One rule for the window and the recorder, with no device in it.
//
// Frame n of the show covers [n, n + 1) retrace periods on the machine clock. A refresh (a
// screen's, or a recorded frame) covers [start, end) on the same clock, and shows:
//   exact    the frame whose period holds its start: one refresh per frame on a screen at the
//            show's rate, or one that refreshes when the program presents (variable refresh);
//   nearest  the frame whose period holds its middle;
//   blend    every frame its interval overlaps, mixed in proportion to the overlap, as a camera
//            whose shutter is open for the whole interval: motion moves evenly at any rate.
// A frame that covers a whole interval is shown as it is, bit for bit, in every way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

enum class Pacing { exact, nearest, blend };

// "exact", "nearest", "blend"; and back (nothing for any other name).
const char* pacing_name(Pacing way);
std::optional<Pacing> pacing_from_name(const std::string& name);
// exact -> nearest -> blend -> exact: the window's key steps through them.
Pacing next_pacing(Pacing way);
// The pacing for a screen that refreshes `refresh_hz` times a second, when none was chosen:
// exact on a screen within 0.5 % of the show's rate (70 Hz modes are 70.086 Hz on some screens
// and 70.000 on others, 0.12 % apart), else blend. The window and the page both ask here.
Pacing automatic_pacing(double refresh_hz);

// Shares are fractions of a refresh in 0.16 fixed point: a whole refresh is SHARE_ONE.
constexpr uint32_t SHARE_ONE = 1u << 16;

struct FrameShare {
    int64_t frame;
    uint32_t share;  // 0.16 fixed point; the shares of one refresh add up to SHARE_ONE exactly
};

// The frames the refresh [start, end) shows (end > start, machine ticks) and their shares, in
// frame order, each share above 0. Only frames first_frame to last_frame exist (first <= last):
// time before or after them shows the first or the last (the start of the show, or a frame not
// yet made).
std::vector<FrameShare> frames_for_refresh(Pacing way, Ticks start, Ticks end, int64_t first_frame,
                                           int64_t last_frame);

// out = the pictures mixed by their shares (which add up to SHARE_ONE), each byte rounded to
// the nearest level: a red, green or blue byte mixes only with the same byte of the others.
// One picture with the whole share is copied as it is.
void mix_pictures(const uint8_t* const* pictures, const uint32_t* shares, int count, uint8_t* out,
                  size_t bytes);

// How far steady motion (one pixel a frame) is from where it should be at each refresh of a
// screen refreshing `refresh_hz` times a second: the picture's place (the shares' mean frame)
// against the motion's place at the middle of the refresh, in pixels, with the way's constant
// delay taken out (a steady delay is not seen as unevenness). Over 60 s of refreshes.
struct MotionError {
    double mean;
    double worst;
};
MotionError motion_error(Pacing way, double refresh_hz);

}  // namespace platform
