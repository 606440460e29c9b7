// The music: "vyssa.xm", our own composition in A minor at 125 BPM, speed 6 (0.12 s a row,
// 7.68 s a pattern), one pattern for each of 28 order positions; the presentation ends as
// position 27, the tail, begins. Instruments are synthesized here (drums, bass, pads, lead,
// bell, crash).
#pragma once

#include "tools/formats/xm_writer.h"

constexpr int SONG_SPEED = 6;
constexpr int SONG_BPM = 125;
constexpr int SONG_POSITIONS = 28;
constexpr int SONG_CHANNELS = 16;

// Channels: the music on 0..10, speed and tempo changes on 11 and 12, sync values on 13..15.
enum SongChannel {
    CH_KICK,
    CH_SNARE,
    CH_HAT,
    CH_BASS,
    CH_PAD1,
    CH_PAD2,
    CH_PAD3,
    CH_LEAD,
    CH_ECHO,
    CH_BELL,
    CH_CRASH,
    CH_SPEED,
    CH_TEMPO,
    CH_SYNC
};

// Instrument numbers (from 1, as the pattern cells count them).
enum SongInstrument {
    INS_KICK = 1,
    INS_SNARE,
    INS_HAT,
    INS_OPEN_HAT,
    INS_BASS,
    INS_PAD,
    INS_LEAD,
    INS_BELL,
    INS_CRASH,
    INSTRUMENT_COUNT = INS_CRASH
};

// The synthesized instruments, in SongInstrument order.
std::vector<XmInstrument> make_instruments();

// The whole module: instruments, patterns with the sync plan, order list; fails when the sync
// plan is bad or does not fit the song.
Result<XmModule> make_song();
