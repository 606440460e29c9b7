// The composition: a section description for every order position, turned into patterns
// row by row, with the sync plan laid onto its own channels.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/sync_commands.h"
#include "programs/greytide-assets/song.h"
#include "programs/greytide-assets/song_syncs.h"

namespace {

constexpr int ROWS = 64;
constexpr int BAR = 16;        // rows a bar: four beats of four rows
constexpr int TAIL_ROWS = 32;  // the last position: a closing chord

// A MIDI note number (60 = C4) as an XM note (C-4 = 49).
uint8_t note(int midi) {
    return static_cast<uint8_t>(midi - 11);
}
// A volume 0..64 as the volume column's byte.
uint8_t volume(int v) {
    return static_cast<uint8_t>(0x10 + v);
}

struct Chord {
    int bass;      // MIDI root of the bass
    int tones[3];  // MIDI notes of the pad, close voicing round C4
};
// clang-format off
const Chord A_MINOR = {33, {57, 60, 64}}, F_MAJOR = {29, {57, 60, 65}}, C_MAJOR = {36, {55, 60, 64}},
            G_MAJOR = {31, {55, 59, 62}}, E_MINOR = {28, {55, 59, 64}}, D_MINOR = {38, {57, 62, 65}},
            E_MAJOR = {28, {56, 59, 64}};
// clang-format on
// Three progressions of four bars.
const Chord PROGRESSIONS[3][4] = {
    {A_MINOR, F_MAJOR, C_MAJOR, G_MAJOR},
    {F_MAJOR, G_MAJOR, E_MINOR, A_MINOR},
    {D_MINOR, A_MINOR, F_MAJOR, E_MAJOR},
};

// Lead lines, sixteen steps a bar: a note ("E5", "G#5") starts, "." holds, "-" stops.
// Each fits the progression of the same number (the fourth is a slow line over the first).
const char* const MELODIES[4] = {
    "E5 . . . . . D5 . C5 . . . D5 . E5 . "
    "C5 . . . A4 . . . . . C5 . D5 . . . "
    "E5 . . . G5 . . . E5 . D5 . C5 . . . "
    "D5 . . . . . B4 . . . G4 . . . - . ",
    "A5 . . . G5 . F5 . . . E5 . F5 . . . "
    "G5 . . . D5 . . . . . B4 . D5 . . . "
    "E5 . . . B4 . . . E5 . G5 . B5 . . . "
    "A5 . . . . . . . E5 . . . - . . . ",
    "F5 . . . A5 . . . D5 . . . F5 . . . "
    "E5 . . . C5 . . . A4 . . . C5 . . . "
    "C5 . . . F5 . . . A5 . . . G5 . F5 . "
    "E5 . . . . . . . G#5 . . . B5 . . . ",
    "A4 . . . . . . . . . . . C5 . . . "
    "A4 . . . . . . . F4 . . . . . . . "
    "G4 . . . . . . . C5 . . . E5 . . . "
    "D5 . . . . . . . . . . . - . . . ",
};

static_assert(CH_SYNC + SYNC_CHANNELS == SONG_CHANNELS, "the sync channels are the last ones");

enum class Drums { none, soft, groove, half, drive };
enum class Bass { none, long_notes, eighths, sixteenths };

struct Section {
    int progression;  // 0..2
    Drums drums;
    Bass bass;
    int melody;      // -1: no lead
    bool bell;       // arpeggio on the bell
    bool fill;       // snare roll in the last half bar
    int drums_from;  // first row with drums (the title brings them in late)
    int bass_from;
    int bell_from;
    int pad_volume;  // 0..64: the pads carry the quiet parts and step back in the loud ones
    int lead_shift;  // semitones: the last part plays its first line an octave higher
};

// clang-format off
const Section SECTIONS[SONG_POSITIONS - 1] = {
    {0, Drums::groove, Bass::long_notes, -1, true, true, 48, 16, 32, 40, 0},  // 0 title
    {0, Drums::groove, Bass::eighths, -1, false, true, 0, 0, 0, 34, 0},       // 1 sphere
    {0, Drums::groove, Bass::eighths, 0, false, true, 0, 0, 0, 32, 0},        // 2 cube
    {1, Drums::groove, Bass::eighths, -1, true, true, 0, 0, 0, 34, 0},        // 3 flower
    {0, Drums::drive, Bass::eighths, 0, false, true, 0, 0, 0, 30, 0},         // 4 sphere
    {1, Drums::drive, Bass::sixteenths, 1, true, false, 0, 0, 0, 30, 0},      // 5 cube
    {2, Drums::soft, Bass::long_notes, -1, true, false, 0, 0, 0, 34, 0},      // 6 windows
    {2, Drums::soft, Bass::long_notes, 2, true, false, 0, 0, 0, 34, 0},       // 7
    {2, Drums::half, Bass::eighths, -1, true, true, 0, 0, 0, 32, 0},          // 8
    {2, Drums::groove, Bass::eighths, 2, true, true, 0, 0, 0, 32, 0},         // 9
    {0, Drums::half, Bass::long_notes, -1, false, false, 0, 0, 0, 34, 0},     // 10 asteroid
    {0, Drums::half, Bass::long_notes, 3, false, false, 0, 0, 0, 34, 0},      // 11
    {1, Drums::half, Bass::long_notes, -1, true, false, 0, 0, 0, 34, 0},      // 12
    {0, Drums::half, Bass::long_notes, 3, true, true, 0, 0, 0, 32, 0},        // 13
    {0, Drums::drive, Bass::sixteenths, 0, false, true, 0, 0, 0, 28, 0},      // 14 tube
    {1, Drums::drive, Bass::sixteenths, 1, false, false, 0, 0, 0, 28, 0},     // 15
    {0, Drums::drive, Bass::sixteenths, 0, true, false, 0, 0, 0, 28, 0},      // 16
    {1, Drums::drive, Bass::sixteenths, 1, true, true, 0, 0, 0, 28, 0},       // 17
    {2, Drums::groove, Bass::eighths, -1, true, false, 0, 0, 0, 32, 0},       // 18 gear and strip
    {2, Drums::groove, Bass::eighths, 2, true, false, 0, 0, 0, 32, 0},        // 19
    {1, Drums::groove, Bass::eighths, -1, true, false, 0, 0, 0, 32, 0},       // 20
    {1, Drums::drive, Bass::sixteenths, 1, true, true, 0, 0, 0, 30, 0},       // 21
    {0, Drums::drive, Bass::sixteenths, 0, true, false, 0, 0, 0, 30, 12},      // 22 gear and pages
    {1, Drums::drive, Bass::sixteenths, 1, true, false, 0, 0, 0, 30, 0},      // 23
    {0, Drums::drive, Bass::sixteenths, 0, true, false, 0, 0, 0, 30, 12},      // 24
    {1, Drums::drive, Bass::sixteenths, 1, true, true, 0, 0, 0, 30, 0},       // 25
    {0, Drums::soft, Bass::long_notes, 3, true, false, 0, 0, 0, 36, 0},       // 26 gauge and end text
};
// clang-format on

// Sixteen steps a bar: 'x' a hit, 'o' a soft hit, 'O' the open hat.
struct DrumBar {
    const char* kick;
    const char* snare;
    const char* hat;
};
DrumBar drum_bar(Drums d) {
    switch (d) {
        case Drums::soft:
            return {"x.......x.......", "................", "..o...o...o...o."};
        case Drums::groove:
            return {"x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.O."};
        case Drums::half:
            return {"x.........x.....", "........x.......", "x.o.x.o.x.o.x.o."};
        case Drums::drive:
            return {"x...x...x...x.x.", "....x.......x..o", "xoxoxoxoxoxoxoOo"};
        case Drums::none:
            break;
    }
    return {"................", "................", "................"};
}

// Parses "E5", "G#5": MIDI number.
int parse_note(const std::string& token) {
    static const int SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = SEMITONE[token[0] - 'A'];
    size_t k = 1;
    if (token[k] == '#') {
        ++n;
        ++k;
    }
    return n + 12 * (std::atoi(token.c_str() + k) + 1);
}

std::vector<std::string> tokens(const char* text) {
    std::vector<std::string> out;
    std::string current;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

void put(XmPattern& p, int row, int channel, uint8_t n, int instrument, int vol, uint8_t effect = 0,
         uint8_t param = 0) {
    XmCell& c = p.at(row, channel);
    c.note = n;
    c.instrument = static_cast<uint8_t>(instrument);
    c.volume = vol >= 0 ? volume(vol) : 0;
    c.effect = effect;
    c.param = param;
}

constexpr uint8_t EFFECT_PANNING = 0x08;

// The rows whose syncs flash the screen (flashes and greetings): the crash sounds with them.
bool flash_at(const std::vector<SyncCue>& plan, int position, int row) {
    for (const SyncCue& cue : plan)
        if (cue.position == position && cue.row == row && sync_flashes(cue.value)) return true;
    return false;
}

Result<XmPattern> section_pattern(const std::vector<SyncCue>& plan, int position,
                                  const Section& s) {
    XmPattern p(ROWS, SONG_CHANNELS);
    // The positions that end a row-timed scene hold their last row for one tick only.
    const int last_music_row = position <= 4 ? ROWS - 2 : ROWS - 1;
    const DrumBar drums = drum_bar(s.drums);
    const std::vector<std::string> melody =
        s.melody >= 0 ? tokens(MELODIES[s.melody]) : std::vector<std::string>{};
    if (!melody.empty() && melody.size() != ROWS)
        return {FileFault::failed, "a melody does not have one step for every row"};
    for (int row = 0; row <= last_music_row; ++row) {
        const int step = row % BAR;
        const Chord& chord = PROGRESSIONS[s.progression][row / BAR];
        const bool in_fill = s.fill && row >= ROWS - 8;
        if (row >= s.drums_from) {
            if (drums.kick[step] != '.' && !(in_fill && step % 4 != 0))
                put(p, row, CH_KICK, note(60), INS_KICK, 64);
            if (in_fill)
                put(p, row, CH_SNARE, note(60), INS_SNARE, 26 + (row - (ROWS - 8)) * 5);
            else if (drums.snare[step] != '.')
                put(p, row, CH_SNARE, note(60), INS_SNARE, drums.snare[step] == 'x' ? 56 : 30);
            const char h = drums.hat[step];
            if (h == 'O')
                put(p, row, CH_HAT, note(60), INS_OPEN_HAT, 40);
            else if (h != '.')
                put(p, row, CH_HAT, note(60), INS_HAT, h == 'x' ? 40 : 24);
        }
        if (flash_at(plan, position, row)) put(p, row, CH_CRASH, note(60), INS_CRASH, 56);
        if (row >= s.bass_from && s.bass != Bass::none) {
            const int root = chord.bass;
            switch (s.bass) {
                case Bass::long_notes:
                    if (step == 0) put(p, row, CH_BASS, note(root), INS_BASS, 56);
                    if (step == 10) put(p, row, CH_BASS, note(root + 7), INS_BASS, 40);
                    break;
                case Bass::eighths:
                    if (step % 2 == 0)
                        put(p, row, CH_BASS, note(step % 8 == 6 ? root + 12 : root), INS_BASS,
                            step % 4 == 0 ? 56 : 44);
                    break;
                case Bass::sixteenths:
                    put(p, row, CH_BASS, note(step % 4 == 2 ? root + 12 : root), INS_BASS,
                        step % 4 == 0 ? 56 : 38);
                    break;
                case Bass::none:
                    break;
            }
        }
        if (step == 0) {
            const uint8_t pans[3] = {0x40, 0x80, 0xC0};
            for (int v = 0; v < 3; ++v)
                put(p, row, CH_PAD1 + v, note(chord.tones[v]), INS_PAD, s.pad_volume,
                    EFFECT_PANNING, pans[v]);
        }
        if (s.bell && row >= s.bell_from && step % 2 == 0) {
            static const int ORDER[4] = {0, 1, 2, 1};
            const int tone = chord.tones[ORDER[(step / 2) % 4]] + (step >= 8 ? 12 : 0);
            put(p, row, CH_BELL, note(tone), INS_BELL, step % 4 == 0 ? 40 : 28, EFFECT_PANNING,
                step % 4 == 0 ? 0x60 : 0xA0);
        }
        if (!melody.empty()) {
            const std::string& t = melody[row];
            if (t != ".") {
                const uint8_t n = t == "-" ? XM_NOTE_OFF : note(parse_note(t) + s.lead_shift);
                put(p, row, CH_LEAD, n, n == XM_NOTE_OFF ? 0 : INS_LEAD, n == XM_NOTE_OFF ? -1 : 48,
                    EFFECT_PANNING, 0x70);
                // The echo: the same line three rows later, quieter and to the other side.
                if (row + 3 <= last_music_row)
                    put(p, row + 3, CH_ECHO, n, n == XM_NOTE_OFF ? 0 : INS_LEAD,
                        n == XM_NOTE_OFF ? -1 : 20, EFFECT_PANNING, 0xB0);
            }
        }
    }
    return p;
}

XmPattern tail_pattern() {
    XmPattern p(TAIL_ROWS, SONG_CHANNELS);
    const Chord& chord = A_MINOR;
    put(p, 0, CH_KICK, note(60), INS_KICK, 64);
    put(p, 0, CH_CRASH, note(60), INS_CRASH, 48);
    put(p, 0, CH_BASS, note(chord.bass), INS_BASS, 56);
    put(p, 0, CH_BELL, note(chord.tones[0] + 12), INS_BELL, 40);
    for (int v = 0; v < 3; ++v) put(p, 0, CH_PAD1 + v, note(chord.tones[v]), INS_PAD, 44);
    // Everything fades: the volume column's slide down (0x6x) by 1 a tick from row 8 on.
    for (int row = 8; row < TAIL_ROWS; ++row)
        for (int ch : {CH_BASS, CH_PAD1, CH_PAD2, CH_PAD3}) p.at(row, ch).volume = 0x61;
    return p;
}

}  // namespace

Result<XmModule> make_song() {
    const Result<std::vector<SyncCue>>& plan = sync_plan();
    TRY(plan);
    XmModule m;
    m.name = "greytide";
    m.channels = SONG_CHANNELS;
    m.speed = SONG_SPEED;
    m.bpm = SONG_BPM;
    m.instruments = make_instruments();
    for (int position = 0; position < SONG_POSITIONS; ++position) {
        Result<XmPattern> made = position + 1 < SONG_POSITIONS
                                     ? section_pattern(*plan, position, SECTIONS[position])
                                     : tail_pattern();
        TRY(made);
        XmPattern& p = *made;
        // Every pattern starts at the song's speed and tempo; the positions that end a
        // row-timed scene (0..4) play their last row as one short tick (speed 1, 255 BPM), so
        // the next scene's first frame ends in the next pattern.
        p.at(0, CH_SPEED).effect = XM_EFFECT_SPEED_TEMPO;
        p.at(0, CH_SPEED).param = SONG_SPEED;
        p.at(0, CH_TEMPO).effect = XM_EFFECT_SPEED_TEMPO;
        p.at(0, CH_TEMPO).param = SONG_BPM;
        if (position <= 4) {
            p.at(ROWS - 1, CH_SPEED).effect = XM_EFFECT_SPEED_TEMPO;
            p.at(ROWS - 1, CH_SPEED).param = 1;
            p.at(ROWS - 1, CH_TEMPO).effect = XM_EFFECT_SPEED_TEMPO;
            p.at(ROWS - 1, CH_TEMPO).param = 255;
        }
        m.patterns.push_back(std::move(p));
        m.order.push_back(static_cast<uint8_t>(position));
    }
    // The sync plan, each row's values in plan order on the sync channels, within the
    // positions of the scenes (not the tail).
    for (const SyncCue& cue : *plan) {
        if (cue.position >= SONG_POSITIONS - 1 || cue.row >= ROWS) {
            return {FileFault::bad_content, "the sync plan's line " + std::to_string(cue.line) +
                                                " is outside the scenes' positions and rows"};
        }
        XmPattern& p = m.patterns[cue.position];
        int channel = CH_SYNC;
        while (channel < SONG_CHANNELS && p.at(cue.row, channel).effect == XM_EFFECT_W) ++channel;
        if (channel == SONG_CHANNELS) {
            return {FileFault::bad_content,
                    "the sync plan's line " + std::to_string(cue.line) +
                        " is one value too many for its row's sync channels"};
        }
        p.at(cue.row, channel).effect = XM_EFFECT_W;
        p.at(cue.row, channel).param = cue.value;
    }
    return m;
}
