// A module played from its start on a player of its own, away from the kit and from any device,
// as fast as it mixes: what the tools learn about a song before or without showing it (the
// show's length, the rows and values of a sync chart, the song's loudness).
#pragma once

#include <cstdint>
#include <functional>

#include "common/result.h"
#include "music/event_queue.h"
#include "music/xm_reader.h"

// Frames mixed at a time: four of the sync chart's 20 ms loudness steps.
constexpr int SCAN_CHUNK = 3528;

// Each event the player posts, in order, with the times the song has come back round so far
// (a jump back, the end of its order list: libxmp's loop count, as of the chunk that posted
// it); false stops the scan after the chunk under way.
using ScanEvent = std::function<bool(const MusicEvent& event, int loops)>;
// Each chunk mixed: `count` stereo frames, left and right interleaved.
using ScanAudio = std::function<void(const int16_t* frames, int count)>;

// Plays `song` SCAN_CHUNK frames at a time while fewer than `end_sample` frames are out (the
// last chunk may pass it) or until the song stops. Muted unless `audible`: muted, libxmp keeps
// every row and value on the same sample and skips the resampling, and `on_audio` gets silence.
// `stopped`, when given, tells whether the song stopped of itself. A failure carries the kit's
// text.
[[nodiscard]] Result<> scan_song(const XmSong& song, int64_t end_sample, bool audible,
                                 const ScanEvent& on_event, const ScanAudio& on_audio = {},
                                 bool* stopped = nullptr);
