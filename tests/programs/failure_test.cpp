// The tools under faults: a full disk (a 2 MB tmpfs mounted for the test, and /dev/full),
// a module written onto itself there, files past the read limit, a module only the player
// refuses, standard output that cannot be written or must hold hashes only,
// outputs that cannot be made, an ffmpeg that fails, hangs or is slow, signals at chosen
// moments, option values past the show or holding no picture, songs that never end the show,
// modules that are no file, and an object file missing under the recorder. Every
// case states the status, the one line on standard error, and what may remain on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pattern.h"
#include "tests/support/run.h"
#include "tools/headless/frame_range.h"

namespace fs = std::filesystem;

namespace {

// Runs each row of a table of failure cases against the greytide tools and checks three things:
// the exit status, the single line the tool writes on standard error, and what is left on disk.
// Each case runs in fresh scratch folders beside a small tmpfs. It may make files first, fill the
// disk, send standard output to a chosen path, and send a signal once a predicate over the folders
// turns true. Placeholders such as {here} in arguments and expected lines become the run's own
// paths through Places::expand. The helpers read back PNG frames, the WAV header, hash files, the
// tools' in-progress files and ffprobe output. The parameterized test indexes the static table
// from cases(), so a row's position is its parameter and its name is the test's name.
constexpr const char* NO_SPACE = "No space left on device";

// Reads four bytes at `at` as a little-endian unsigned number. The loop starts at the highest byte
// and shifts each earlier one in below it, so the bytes 0x10 0x01 0x00 0x00 give 0x0110 = 272. The
// caller must ensure at + 4 <= bytes.size().
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// Counts only entries whose extension is exactly ".png", so audio.wav and any other file in the
// folder are not counted.
size_t png_count(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == ".png";
    return count;
}

// The PNG frames of `folder` are frame-000000.png up to some frame-N.png with no gap, each a
// whole file (it ends with the IEND chunk); at least `at_least` of them.
void expect_whole_frames(const fs::path& folder, size_t at_least) {
    // The frames are walked by number from 0 to count - 1. If a number is skipped, the highest
    // name in that range does not exist, and its read fails the size check below.
    const size_t count = png_count(folder);
    EXPECT_GE(count, at_least) << folder;
    // The last eight bytes of a whole PNG are the IEND chunk's name and the four bytes that follow
    // it. A file cut short by a full disk or a signal lacks them.
    static const std::string IEND("IEND\xae\x42\x60\x82", 8);
    for (size_t n = 0; n < count; ++n) {
        char name[32];
        // Zero-padded to six digits, so n = 42 gives frame-000042.png. This matches the names the
        // tools write and the ones the send_when predicates wait for.
        std::snprintf(name, sizeof name, "frame-%06zu.png", n);
        const std::string bytes = read_text(folder / name);
        // ASSERT stops this helper at the first bad name, so one gap reports once rather than
        // failing for every later frame.
        ASSERT_GE(bytes.size(), IEND.size()) << name << ": missing or cut (a gap in the frames)";
        EXPECT_EQ(bytes.substr(bytes.size() - IEND.size()), IEND) << name << " is cut";
    }
}

// audio.wav's header tells the length the file has; with `frames` pictures beside it, the
// sound is exactly as long as they are.
void expect_true_wav(const fs::path& folder, std::optional<int64_t> frames = std::nullopt) {
    // The layout assumed is the 44-byte canonical WAV header: the RIFF size sits at byte 4 and the
    // data size at byte 40.
    const std::string wav = read_text(folder / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    // The RIFF size counts everything after its first eight bytes. A 1,000,044-byte file must
    // therefore say 1,000,036 there and 1,000,000 at byte 40.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "RIFF size";
    EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "data size";
    // The sound data must be a whole number of 4-byte samples. A write cut by the disk filling
    // would leave a remainder here.
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
    if (frames) {
        // With a picture count given, the data must be exactly four bytes times the value
        // frame_sample gives for that count, so sound and pictures stop at the same point.
        EXPECT_EQ(static_cast<int64_t>(wav.size() - 44), 4 * frame_sample(*frames));
    }
}

// Every line of the hash file is whole ("frame hash"), numbered from 0 with no gap; returns
// how many there are.
size_t whole_hash_lines(const fs::path& file) {
    const std::string text = read_text(file);
    // An empty file fails here too. A run that writes no line at all is not taken as whole.
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << file << " ends mid-line";
    const std::vector<std::string> lines = lines_of(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        if (!matches_whole(lines[n], std::to_string(n) + " [0-9a-f]{16}")) {
            ADD_FAILURE() << "line " << n << " of " << file << ": " << lines[n];
            return n;
        }
    }
    return lines.size();
}

// How far a tool has written its file `name` in `folder` (a hash file, a video): the new file
// it writes beside the name until the run ends (.NAME.XXXXXX).
uintmax_t bytes_written(const fs::path& folder, const std::string& name) {
    // The error_code overloads report failures without throwing. This matters because the tool may
    // rename or remove its in-progress file while this polls from a send_when predicate.
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        // A prefix test: rfind from position 0 matches only at the start. For name "hashes" it
        // finds ".hashes.ab12Cd". Each hash line takes 19 to 21 bytes, so more than 4096 bytes
        // there means about 195 or more lines, which is why the HUP and TERM cases can expect more
        // than 100.
        if (entry.path().filename().string().rfind("." + name + ".", 0) == 0)
            return entry.file_size(code);
    }
    // Zero when no such file exists yet, so a "> 0" predicate waits until the tool has begun
    // writing.
    return 0;
}

// Asks ffprobe to decode and count the frames of the first video stream, printing the requested
// fields as bare CSV with the section name left out. Standard error is merged, so ffprobe's own
// error text comes back in place of the figures.
std::string probe(const fs::path& file, const std::string& entries) {
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries " + entries +
        " -of csv=p=0 '" + file.string() + "' 2>&1";
    // Trailing newlines and commas are trimmed, so "png,42,\n" becomes "png,42" and can be
    // compared whole.
    std::string text = run_command(command).out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

// Where a case runs: {here} is its own scratch folder (also the current folder), {disk} the
// small tmpfs, {assets} the default assets, {broken} a copy of them without data/sphere.r3d.
struct Places {
    // The case's scratch folder. The tool runs with it as its current folder, so relative outputs
    // such as rec.mp4 land here.
    fs::path here;
    fs::path disk;
    fs::path assets;
    // A second scratch folder holding symbolic links to the assets, minus one object file. It is
    // built in the test body before setup runs.
    fs::path broken;
    // Each placeholder is replaced at every place it occurs, in the order here, disk, assets,
    // broken. For example, "{disk}/rec.mp4" becomes the tmpfs path followed by /rec.mp4. Expected
    // lines pass through this too, so the paths in them are literal text inside the regular
    // expression.
    std::string expand(std::string text) const {
        for (const auto& [name, path] : {std::pair<std::string, const fs::path&>{"{here}", here},
                                         {"{disk}", disk},
                                         {"{assets}", assets},
                                         {"{broken}", broken}}) {
            // The search restarts from the front after each replacement, which finds every
            // occurrence of the placeholder.
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), path.string());
        }
        return text;
    }
};

// One row of the table. The fields left with defaults mean: no setup, no disk filling, default
// standard output, no signal, and every stderr line counted.
struct FailureCase {
    // Shown as the test's name by the instantiation's name generator, so each name must be unique
    // and a valid test name.
    const char* name;
    const char* tool;
    // Each argument is expanded through Places before the run.
    std::vector<std::string> arguments;
    // The expected exit status. For signal cases it is 128 plus the signal number: INT (2) gives
    // 130, TERM (15) gives 143 and HUP (1) gives 129.
    int status;
    std::string line;  // the one line on standard error (a regular expression, places expanded)
    // Runs after the tool has finished and before the scratch folders are removed, so it can still
    // read what the tool left.
    std::function<void(const Places&)> remains;  // what may be left on disk
    bool fill_disk = false;                      // {disk} full before the run
    // Expanded like the arguments. It may be a device such as /dev/full, and empty means it is not
    // redirected.
    std::string stdout_path = {};
    // Zero means no signal is sent. Any other value is sent once send_when turns true.
    int signal = 0;
    std::function<bool(const Places&)> send_when = {};  // the moment the signal goes
    std::function<void(const Places&)> setup = {};      // files made before the disk is filled
    // Standard error carries the presentation's own lines too: only the tool's are counted.
    bool presentation_text = false;
};

// Compares the folder's listing as a whole vector, so both order and every entry count. The lists
// in this file are given in name order, with nested entries written by their relative path.
void nothing_on(const fs::path& folder, const std::vector<std::string>& but = {}) {
    EXPECT_EQ(contents_of(folder), but) << folder;
}

// The module inside the default assets. Its bytes are read as the base for modules made for single
// cases.
fs::path default_module(const Places& p) {
    return p.assets / "vyssa.xm";
}

// Twelve cues on the first row: more than its free effect cells, so the module grows by two
// channels.
const char* const GROWING_CUES =
    "0 0 1\n0 0 2\n0 0 3\n0 0 4\n0 0 5\n0 0 6\n"
    "0 0 7\n0 0 8\n0 0 9\n0 0 10\n0 0 11\n0 0 12\n";

// The default module with a song header 100 bytes longer (376): the kit's reader takes it, the
// player does not.
void write_long_header_module(const fs::path& to, const Places& p) {
    // The header length is a little-endian field at byte 60, counted from that byte. Inserting at
    // 60 + size therefore puts the padding at the header's end. With size 276, 100 zero bytes go
    // in at byte 336 and the field becomes 376.
    std::string bytes = read_text(default_module(p));
    constexpr size_t SIZE_AT = 60;
    const uint32_t size = le32(bytes, SIZE_AT);
    bytes.insert(SIZE_AT + size, 100, '\0');
    // Writes 376 back low byte first: 376 = 1 × 256 + 120, so the bytes are 120, 1, 0, 0.
    for (int k = 0; k < 4; ++k) bytes[SIZE_AT + k] = static_cast<char>((size + 100) >> (8 * k));
    std::ofstream(to, std::ios::binary) << bytes;
}

// An earlier file of the name, which a refused run leaves as it was.
std::function<void(const Places&)> earlier_recording(std::string name) {
    // The name is captured by value, so the returned setup outlives the string it was built from.
    return [name](const Places& p) { std::ofstream(p.here / name) << "an earlier recording"; };
}
// Checks that the earlier file still holds exactly its text. It also checks that the scratch
// folder holds only the file every run makes and this one, so the refused run left no in-progress
// file beside it.
std::function<void(const Places&)> kept_recording(std::string name) {
    return [name](const Places& p) {
        EXPECT_EQ(read_text(p.here / name), "an earlier recording");
        nothing_on(p.here, {"a-file", name});
    };
}

// {here}/five: the default assets with a song of five positions, which the music kit plays
// round and round.
void five_position_show(const Places& p) {
    // Copies the whole asset tree so the case can change the module without touching the shared
    // assets.
    fs::copy(p.assets, p.here / "five", fs::copy_options::recursive);
    std::string bytes = read_text(p.here / "five/vyssa.xm");
    // Both bytes are written so the 16-bit little-endian field reads exactly 5, whatever its high
    // byte was.
    bytes[64] = 5;  // the song length, a 16-bit field
    bytes[65] = 0;
    std::ofstream(p.here / "five/vyssa.xm", std::ios::binary) << bytes;
}
// The copied tree is removed before `then` runs, so a check that the scratch folder holds only
// a-file does not see the copy.
std::function<void(const Places&)> without_five(std::function<void(const Places&)> then) {
    return [then](const Places& p) {
        fs::remove_all(p.here / "five");
        then(p);
    };
}

// Fake ffmpeg programs: their last argument is the output file.
const char* const FAILING_FFMPEG = "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n";
// Reads a million bytes from descriptor 3, then reports a full disk and fails. The tool is thus
// still sending when its ffmpeg exits.
const char* const FAILING_HALF_WAY =
    "#!/bin/sh\nhead -c 1000000 <&3 >/dev/null\necho 'No space left on device' >&2\nexit 1\n";
// Says it failed and waits, reading nothing, as ffmpeg does when its output fails while it
// waits on the sound pipe.
const char* const HANGING_FFMPEG =
    "#!/bin/sh\nhead -c 1000000 <&3 >/dev/null\necho 'Error writing trailer: No space left on "
    "device' >&2\nexec sleep 600\n";
// Takes two seconds to start, then reads everything.
const char* const SLOW_FFMPEG =
    "#!/bin/sh\ntouch \"$0.started\"\nsleep 2\ncat <&4 >/dev/null &\ncat <&3 >/dev/null\nwait\n";

// Built once on first use and then shared by the test body and the instantiation. A row's index is
// its test parameter, so adding or moving rows changes which index each name has.
const std::vector<FailureCase>& cases() {
    static const std::vector<FailureCase> table = {
        // A full disk.
        {.name = "PngFolderOnAFullDisk",
         .tool = "greytide-capture",
         .arguments = {"{disk}/rec", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {disk}/rec/(frame-\\d{6}\\.png|audio\\.wav): " +
                 std::string(NO_SPACE) + "; the .* before (it|the fault) (is|are) complete",
         .remains =
             [](const Places& p) {
                 // At least one frame must exist. Every frame counted must end whole, including
                 // the one being written when the tmpfs ran out.
                 expect_whole_frames(p.disk / "rec", 1);
                 // No frame count is given, because the fault may come while the sound is being
                 // written. The header must still agree with the file's length.
                 expect_true_wav(p.disk / "rec");
             }},
        {.name = "Mp4OnAFullDisk",
         .tool = "greytide-capture",
         .arguments = {"{disk}/rec.mp4", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: ffmpeg failed: .*" + std::string(NO_SPACE) +
                 ".*; {disk}/rec.mp4 removed",
         .remains = [](const Places& p) { nothing_on(p.disk); }},
        {.name = "MkvOnAFullDisk",
         .tool = "greytide-capture",
         .arguments = {"{disk}/rec.mkv", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: ffmpeg failed: .*" + std::string(NO_SPACE) +
                 ".*; {disk}/rec.mkv removed",
         .remains = [](const Places& p) { nothing_on(p.disk); }},
        {.name = "Mp4OverAnOldOneOnAFullDisk",
         .tool = "greytide-capture",
         .arguments = {"{disk}/rec.mp4", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: ffmpeg failed: .*" + std::string(NO_SPACE) +
                 ".*; {disk}/rec.mp4 left as it was",
         .remains =
             [](const Places& p) {
                 // The earlier file was written before the disk was filled and must survive the
                 // failed run byte for byte.
                 EXPECT_EQ(read_text(p.disk / "rec.mp4"), "an earlier recording");
                 // "filler" appears only in cases with fill_disk set, as the one entry besides the
                 // tool's own name.
                 nothing_on(p.disk, {"filler", "rec.mp4"});
             },
         .fill_disk = true,
         .setup =
             [](const Places& p) { std::ofstream(p.disk / "rec.mp4") << "an earlier recording"; }},
        {.name = "RunnerPngOnAFullDisk",
         .tool = "greytide-virtual",
         .arguments = {"--png", "{disk}/frames", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write {disk}/frames/frame-\\d{6}\\.png: " +
                 std::string(NO_SPACE) + " \\(the frames before it are complete\\)",
         .remains = [](const Places& p) { expect_whole_frames(p.disk / "frames", 1); }},
        {.name = "RunnerHashesOnAFullDisk",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{disk}/hashes", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write {disk}/hashes: " + std::string(NO_SPACE),
         .remains = [](const Places& p) { nothing_on(p.disk, {"filler"}); },
         .fill_disk = true},
        {.name = "RunnerHashesToDevFull",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "/dev/full", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write /dev/full: " + std::string(NO_SPACE),
         .remains =
             [](const Places&) {
                 // The tool must not remove or replace the output when that output is a character
                 // device.
                 struct stat st;
                 EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode))
                     << "a device is never removed";
             }},
        {.name = "RunnerStandardOutputFull",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "-", "--to", "30", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write standard output: " + std::string(NO_SPACE),
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); },
         .stdout_path = "/dev/full",
         .presentation_text = true},
        {.name = "RunnerHashesToStandardOutputAlone",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "-", "--to", "5", "--dir", "{assets}"},
         .status = 0,
         .line = "",
         .remains =
             [](const Places& p) {
                 // The frames shown within the first 5 s: 5 x 70.086.
                 EXPECT_EQ(whole_hash_lines(p.here / "out"), 350u) << read_text(p.here / "out");
                 fs::remove(p.here / "out");
             },
         .stdout_path = "{here}/out",
         .presentation_text = true},
        {.name = "RunnerHashesAndPicturesOnAFullDisk",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/hashes", "--png", "{disk}/frames", "--to", "30", "--dir",
                       "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write {disk}/frames/frame-\\d{6}\\.png: " +
                 std::string(NO_SPACE) + " \\(the frames before it are complete\\)",
         .remains =
             [](const Places& p) {
                 // Pictures go to the full tmpfs while hashes go to the scratch folder, which has
                 // room.
                 expect_whole_frames(p.disk / "frames", 1);
                 // The two outputs must stop together: one hash line for each whole picture left.
                 EXPECT_EQ(whole_hash_lines(p.here / "hashes"), png_count(p.disk / "frames"));
             }},
        {.name = "ModuleWrittenOntoItselfOnAFullDisk",
         .tool = "greytide-syncs",
         .arguments = {"write", "{here}/grow.cues", "{disk}/mod.xm", "{disk}/mod.xm"},
         .status = 1,
         .line = "greytide-syncs: cannot write {disk}/mod.xm: " + std::string(NO_SPACE),
         .remains =
             [](const Places& p) {
                 // The input and output are the same path, so a failed write must leave the
                 // original module bytes in place.
                 EXPECT_EQ(read_text(p.disk / "mod.xm"), read_text(default_module(p)))
                     << "the only copy of the module";
                 // No in-progress file may remain beside mod.xm on the tmpfs.
                 nothing_on(p.disk, {"filler", "mod.xm"});
             },
         .fill_disk = true,
         .setup =
             [](const Places& p) {
                 // Copied in during setup, which runs before the disk is filled, so the copy fits.
                 fs::copy_file(default_module(p), p.disk / "mod.xm");
                 // Twelve cues make the module grow by two channels, so the rewritten file needs
                 // more room than the original.
                 std::ofstream(p.here / "grow.cues") << GROWING_CUES;
             }},
        {.name = "ListToAFullStandardOutput",
         .tool = "greytide-syncs",
         .arguments = {"list", "{assets}/vyssa.xm"},
         .status = 1,
         .line = "greytide-syncs: cannot write standard output: " + std::string(NO_SPACE),
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); },
         .stdout_path = "/dev/full"},
        // Reads bounded as the player bounds a module.
        {.name = "CueFileLargerThanAModuleMayBe",
         .tool = "greytide-syncs",
         .arguments = {"write", "{here}/huge.cues", "{assets}/vyssa.xm", "{here}/out.xm"},
         .status = 1,
         .line = "greytide-syncs: {here}/huge.cues: file larger than 256 MB",
         .remains =
             [](const Places& p) {
                 // Nothing but the input may be left behind. The refusal comes before any output
                 // file is made.
                 nothing_on(p.here, {"a-file", "huge.cues"});
                 fs::remove(p.here / "huge.cues");
             },
         .setup =
             [](const Places& p) {
                 // The only text is one cue. The rest of the file is the zeros the resize adds.
                 std::ofstream(p.here / "huge.cues") << "0 0 1\n";
                 // (256 << 20) + 1 = 268,435,457 bytes, one byte past 256 MiB. Resizing extends
                 // the file without writing the zeros, so the file occupies little space on disk.
                 fs::resize_file(p.here / "huge.cues", (uintmax_t{256} << 20) + 1);  // sparse
             }},
        // One reader decides what a module is.
        {.name = "StripAModuleThePlayerRefuses",
         .tool = "greytide-syncs",
         .arguments = {"strip", "{here}/long-header.xm", "{here}/out.xm"},
         .status = 1,
         .line = "greytide-syncs: {here}/long-header.xm: Module could not be loaded",
         .remains =
             [](const Places& p) {
                 // A module the player refuses must produce no out.xm, even though the kit's
                 // reader can parse it.
                 nothing_on(p.here, {"a-file", "long-header.xm"});
             },
         .setup = [](const Places& p) { write_long_header_module(p.here / "long-header.xm", p); }},
        {.name = "WriteIntoAModuleThePlayerRefuses",
         .tool = "greytide-syncs",
         .arguments = {"write", "{here}/grow.cues", "{here}/long-header.xm", "{here}/out.xm"},
         .status = 1,
         .line = "greytide-syncs: {here}/long-header.xm: Module could not be loaded",
         .remains =
             [](const Places& p) {
                 // The cue file is valid, so the refusal comes from the module alone.
                 nothing_on(p.here, {"a-file", "grow.cues", "long-header.xm"});
             },
         .setup =
             [](const Places& p) {
                 // Made in setup, so the long header is in place before the tool reads it.
                 write_long_header_module(p.here / "long-header.xm", p);
                 std::ofstream(p.here / "grow.cues") << GROWING_CUES;
             }},
        // Outputs that cannot be made.
        {.name = "CaptureFolderUnderAFile",
         .tool = "greytide-capture",
         .arguments = {"{here}/a-file/frames", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {here}/a-file/frames: Not a directory",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "CaptureFileUnderAFile",
         .tool = "greytide-capture",
         .arguments = {"{here}/a-file/rec.mp4", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {here}/a-file/rec.mp4: Not a directory",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "CaptureFolderThatIsAFile",
         .tool = "greytide-capture",
         .arguments = {"{here}/a-file", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {here}/a-file: it is a file, not a folder",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "CaptureFolderWithFrames",
         .tool = "greytide-capture",
         .arguments = {"{here}/old", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {here}/old: the folder already holds files "
                 "\\(name a new "
                 "or empty folder\\)",
         .remains =
             [](const Places& p) {
                 // The stale frame must stay untouched. The listing counts the folder itself and
                 // its file as two entries.
                 nothing_on(p.here, {"a-file", "old", "old/frame-000000.png"});
             }},
        {.name = "RunnerPngUnderAFile",
         .tool = "greytide-virtual",
         .arguments = {"--png", "{here}/a-file/frames", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write {here}/a-file/frames: Not a directory",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "RunnerHashesUnderAFile",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/a-file/h", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-virtual: cannot write {here}/a-file/h: Not a directory",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        // ffmpeg failing at once, half-way, or hanging after its failure; and a slow one.
        {.name = "FfmpegFailingAtOnce",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--ffmpeg", "./failing-ffmpeg", "--dir", "{assets}"},
         .status = 3,
         .line =
             "greytide-capture: ffmpeg failed: Unknown encoder 'libx264'; {here}/rec.mp4 removed",
         .remains = [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mp4")); }},
        {.name = "FfmpegFailingHalfWay",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--to", "20", "--ffmpeg", "./failing-half-way", "--dir",
                       "{assets}"},
         .status = 3,
         .line = "greytide-capture: ffmpeg failed: No space left on device; {here}/rec.mp4 removed",
         .remains = [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mp4")); }},
        {.name = "FfmpegHangingAfterItsFailure",
         .tool = "greytide-capture",
         .arguments = {"rec.mkv", "--to", "20", "--ffmpeg", "./hanging-ffmpeg", "--dir",
                       "{assets}"},
         .status = 3,
         .line = "greytide-capture: ffmpeg failed: Error writing trailer: No space left on device; "
                 "{here}/rec.mkv removed",
         .remains = [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mkv")); }},
        {.name = "SlowFfmpeg",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--to", "2", "--ffmpeg", "./slow-ffmpeg", "--dir", "{assets}"},
         .status = 0,
         .line = "",
         .remains = [](const Places& p) { EXPECT_TRUE(fs::exists(p.here / "rec.mp4")); }},
        {.name = "SigtermWhileFfmpegIsSlow",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--to", "20", "--ffmpeg", "./slow-ffmpeg", "--dir", "{assets}"},
         .status = 143,
         .line = "greytide-capture: stopped by TERM; the recording up to there is {here}/rec.mp4",
         .remains = [](const Places& p) { EXPECT_TRUE(fs::exists(p.here / "rec.mp4")); },
         .signal = SIGTERM,
         .send_when = [](const Places& p) { return fs::exists(p.here / "slow-ffmpeg.started"); }},
        // Signals at chosen moments: the recording is finished, then the status tells.
        {.name = "SigintDuringAFolder",
         .tool = "greytide-capture",
         .arguments = {"rec", "--dir", "{assets}"},
         .status = 130,
         .line = "greytide-capture: stopped by INT; the recording up to there is {here}/rec",
         .remains =
             [](const Places& p) {
                 // The signal goes once frame 100 exists, so at least 100 whole frames must
                 // remain, numbered without a gap.
                 expect_whole_frames(p.here / "rec", 100);
                 // The sound must stop at the same place as the frames left, using the picture
                 // count as the frame count.
                 expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
             },
         .signal = SIGINT,
         .send_when = [](const Places& p) { return fs::exists(p.here / "rec/frame-000100.png"); }},
        {.name = "SigtermDuringAFolder",
         .tool = "greytide-capture",
         .arguments = {"rec", "--dir", "{assets}"},
         .status = 143,
         .line = "greytide-capture: stopped by TERM; the recording up to there is {here}/rec",
         .remains =
             [](const Places& p) {
                 // The same check as the INT case, with the signal sent once frame 30 exists.
                 expect_whole_frames(p.here / "rec", 30);
                 // Sound and pictures must agree in length after a TERM.
                 expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
             },
         .signal = SIGTERM,
         .send_when = [](const Places& p) { return fs::exists(p.here / "rec/frame-000030.png"); }},
        {.name = "SigintDuringAnMkv",
         .tool = "greytide-capture",
         .arguments = {"rec.mkv", "--dir", "{assets}"},
         .status = 130,
         .line = "greytide-capture: stopped by INT; the recording up to there is {here}/rec.mkv",
         .remains =
             [](const Places& p) {
                 // Decoding counts the frames, so a file whose end was never written shows an
                 // error or no count here.
                 const std::string probed =
                     probe(p.here / "rec.mkv", "stream=codec_name,nb_read_frames");
                 // A positive count of PNG-coded frames in the first video stream: the interrupted
                 // Matroska file must still decode.
                 EXPECT_TRUE(matches_whole(probed, "png,[1-9][0-9]*")) << probed;
             },
         .signal = SIGINT,
         .send_when = [](const Places& p) { return bytes_written(p.here, "rec.mkv") > 1'000'000; }},
        {.name = "SigtermDuringAnMp4",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--dir", "{assets}"},
         .status = 143,
         .line = "greytide-capture: stopped by TERM; the recording up to there is {here}/rec.mp4",
         .remains =
             [](const Places& p) {
                 // The signal came once ffmpeg had begun writing its in-progress file, so the
                 // finished MP4 must hold at least one H.264 frame.
                 const std::string probed =
                     probe(p.here / "rec.mp4", "stream=codec_name,nb_read_frames");
                 // A run that never finished writing the file would give ffprobe's error text here
                 // instead of "h264,N".
                 EXPECT_TRUE(matches_whole(probed, "h264,[1-9][0-9]*")) << probed;
             },
         .signal = SIGTERM,
         .send_when =
             [](const Places& p) { return bytes_written(p.here, "rec.mp4") > 0; }},  // ffmpeg began
        {.name = "SigintDuringTheRunnersOutputs",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/hashes", "--png", "{here}/frames", "--dir", "{assets}"},
         .status = 130,
         .line =
             "greytide-virtual: stopped by INT at frame \\d+; the output up to there is complete",
         .remains =
             [](const Places& p) {
                 // The picture folder must hold at least 100 whole frames, since the signal waited
                 // for frame 100.
                 expect_whole_frames(p.here / "frames", 100);
                 // The hash file must end exactly where the pictures end, one line per frame.
                 EXPECT_EQ(whole_hash_lines(p.here / "hashes"), png_count(p.here / "frames"));
             },
         .signal = SIGINT,
         .send_when =
             [](const Places& p) { return fs::exists(p.here / "frames/frame-000100.png"); }},
        {.name = "SighupDuringRunnerHashes",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/hashes", "--dir", "{assets}"},
         .status = 129,
         .line =
             "greytide-virtual: stopped by HUP at frame \\d+; the output up to there is complete",
         .remains = [](const Places& p) { EXPECT_GT(whole_hash_lines(p.here / "hashes"), 100u); },
         .signal = SIGHUP,
         .send_when = [](const Places& p) { return bytes_written(p.here, "hashes") > 4096; }},
        {.name = "SighupDuringAFolder",
         .tool = "greytide-capture",
         .arguments = {"rec", "--dir", "{assets}"},
         .status = 129,
         .line = "greytide-capture: stopped by HUP; the recording up to there is {here}/rec",
         .remains =
             [](const Places& p) {
                 // The HUP case expects the same folder state as INT and TERM: whole frames with
                 // no gap.
                 expect_whole_frames(p.here / "rec", 30);
                 // The WAV length must match the number of frames left.
                 expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
             },
         .signal = SIGHUP,
         .send_when = [](const Places& p) { return fs::exists(p.here / "rec/frame-000030.png"); }},
        {.name = "SigtermDuringRunnerHashes",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/hashes", "--dir", "{assets}"},
         .status = 143,
         .line =
             "greytide-virtual: stopped by TERM at frame \\d+; the output up to there is complete",
         .remains = [](const Places& p) { EXPECT_GT(whole_hash_lines(p.here / "hashes"), 100u); },
         .signal = SIGTERM,
         .send_when = [](const Places& p) { return bytes_written(p.here, "hashes") > 4096; }},
        // Values that pass the parser but lie past the show; an object file missing.
        {.name = "FromPastTheShow",
         .tool = "greytide-capture",
         .arguments = {"rec", "--from", "1000000", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-capture: --from 1000000.000 s is past the show's end \\(it lasts "
                 "206.816 s\\)",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "FromPastTheShowIntoAnMkv",
         .tool = "greytide-capture",
         .arguments = {"rec.mkv", "--from", "2000", "--dir", "{assets}"},
         .status = 2,
         .line =
             "greytide-capture: --from 2000.000 s is past the show's end \\(it lasts 206.816 s\\)",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        // The highest --fps into a file: ffmpeg waits for a whole packet of sound (4096 samples)
        // before it takes a second picture, and the 186 pictures made meanwhile wait for it
        // (before, 16 could wait, and the two programs waited on each other for 30 s). The
        // show's frames wholly within 2 s end at 1.9975 s: 1997 pictures of 1 ms.
        {.name = "ThousandFramesASecondIntoAnMp4",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--fps", "1000", "--to", "2", "--dir", "{assets}"},
         .status = 0,
         .line = "",
         .remains =
             [](const Places& p) {
                 // ffprobe's decoded frame count must be exactly 1997 for the two seconds at 1000
                 // pictures a second.
                 EXPECT_EQ(probe(p.here / "rec.mp4", "stream=nb_read_frames"), "1997");
                 fs::remove(p.here / "rec.mp4");
             }},
        {.name = "ThousandFramesASecondIntoAnMkv",
         .tool = "greytide-capture",
         .arguments = {"rec.mkv", "--fps", "1000", "--to", "2", "--dir", "{assets}"},
         .status = 0,
         .line = "",
         .remains =
             [](const Places& p) {
                 // The same count in Matroska, where the pictures and sound travel the same way.
                 EXPECT_EQ(probe(p.here / "rec.mkv", "stream=nb_read_frames"), "1997");
                 fs::remove(p.here / "rec.mkv");
             }},
        {.name = "ThousandFramesASecondOfLargePictures",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--fps", "1000", "--scale", "4", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-capture: --fps 1000 with pictures of 1280x800: the 186 pictures made "
                 "while ffmpeg waits for its sound would hold more than 512 MB \\(choose a lower "
                 "--fps or --scale\\)",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        // Output names at the edges: a pipe that nothing reads is refused at once (before, the
        // open waited for a reader for ever); a name of the longest length is written (before,
        // the new file beside it was eight bytes too long for the folder).
        {.name = "RecordingIntoAPipeThatNothingReads",
         .tool = "greytide-capture",
         .arguments = {"{here}/pipe.mkv", "--to", "1", "--dir", "{assets}"},
         .status = 3,
         .line = "greytide-capture: cannot write {here}/pipe.mkv: a pipe that nothing reads",
         .remains = [](const Places& p) { fs::remove(p.here / "pipe.mkv"); },
         .setup =
             [](const Places& p) { ASSERT_EQ(mkfifo((p.here / "pipe.mkv").c_str(), 0644), 0); }},
        {.name = "RunnerHashesUnderTheLongestName",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/" + std::string(255, 'h'), "--to", "1", "--dir",
                       "{assets}"},
         .status = 0,
         .line = "",
         .remains =
             [](const Places& p) {
                 // One second at 70.086 frames a second holds 70 whole frames, so 70 lines. The
                 // output name is 255 bytes long.
                 EXPECT_EQ(whole_hash_lines(p.here / std::string(255, 'h')), 70u);
                 fs::remove(p.here / std::string(255, 'h'));
             }},
        // Ranges that hold no picture are refused as a range past the end is, before any work,
        // and an earlier file of the name stays as it was.
        {.name = "RangeShorterThanAFrameOverAnOldMkv",
         .tool = "greytide-capture",
         .arguments = {"keep.mkv", "--to", "0.001", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-capture: the range from 0.000 s to 0.001 s holds no frame of the show "
                 "\\(each lasts 1/70.086 s\\)",
         .remains = kept_recording("keep.mkv"),
         .setup = earlier_recording("keep.mkv")},
        {.name = "LastFrameAloneAtSixtyFramesASecond",
         .tool = "greytide-capture",
         .arguments = {"keep.mp4", "--fps", "60", "--from", "206.8", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-capture: the range from 206.800 s to 206.816 s holds no picture at "
                 "this --fps \\(one needs 2 of the show's frames, 1/70.086 s each\\)",
         .remains = kept_recording("keep.mp4"),
         .setup = earlier_recording("keep.mp4")},
        {.name = "HalfASecondAtOneFrameASecond",
         .tool = "greytide-capture",
         .arguments = {"keep.mp4", "--fps", "1", "--to", "0.5", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-capture: the range from 0.000 s to 0.500 s holds no picture at this "
                 "--fps \\(one needs 71 of the show's frames, 1/70.086 s each\\)",
         .remains = kept_recording("keep.mp4"),
         .setup = earlier_recording("keep.mp4")},
        {.name = "RunnerFromPastTheShow",
         .tool = "greytide-virtual",
         .arguments = {"--from", "300", "--hashes", "{here}/keep", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-virtual: --from 300.000 s is past the show's end \\(it lasts 206.816 "
                 "s\\)",
         .remains = kept_recording("keep"),
         .setup = earlier_recording("keep")},
        {.name = "RunnerFromAfterTheLastFrameBegins",
         .tool = "greytide-virtual",
         .arguments = {"--from", "206.81", "--hashes", "{here}/keep", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide-virtual: --from 206.810 s: the range holds no frame of the show, whose "
                 "last begins at 206.802 s",
         .remains = kept_recording("keep"),
         .setup = earlier_recording("keep")},
        {.name = "RunnerRangeShorterThanAFrame",
         .tool = "greytide-virtual",
         .arguments = {"--from", "10", "--to", "10.01", "--png", "{here}/frames", "--dir",
                       "{assets}"},
         .status = 2,
         .line = "greytide-virtual: the range from 10.000 s to 10.010 s holds no frame of the show "
                 "\\(each lasts 1/70.086 s\\)",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        // Runs bounded by what the song says: a song of five positions comes back round for
        // ever and never carries the show past its window scene.
        {.name = "RecordingOfASongThatNeverEnds",
         .tool = "greytide-capture",
         .arguments = {"rec.mkv", "--dir", "{here}/five"},
         .status = 2,
         .line = "greytide-capture: the song never ends the show, which stays in scene 7 "
                 "\\(window_scene\\) from \\d+\\.\\d{3} s on: give --to",
         .remains = without_five([](const Places& p) { nothing_on(p.here, {"a-file"}); }),
         .setup = five_position_show},
        {.name = "RecordingOfASceneTheSongNeverBegins",
         .tool = "greytide-capture",
         .arguments = {"rec", "--scene", "8-9", "--dir", "{here}/five"},
         .status = 2,
         .line = "greytide-capture: --scene 8: the song never ends the show, which stays in "
                 "scene 7 \\(window_scene\\) from \\d+\\.\\d{3} s on",
         .remains = without_five([](const Places& p) { nothing_on(p.here, {"a-file"}); }),
         .setup = five_position_show},
        {.name = "RecordingOfScenesTheSongEnds",
         .tool = "greytide-capture",
         .arguments = {"rec", "--scene", "2-3", "--dir", "{here}/five"},
         .status = 0,
         .line = "",
         .remains = without_five([](const Places& p) { expect_whole_frames(p.here / "rec", 70); }),
         .setup = five_position_show},
        {.name = "RunnerOfASongThatNeverEnds",
         .tool = "greytide-virtual",
         .arguments = {"--hashes", "{here}/keep", "--dir", "{here}/five"},
         .status = 2,
         .line = "greytide-virtual: the song never ends the show, which stays in scene 7 "
                 "\\(window_scene\\) from \\d+\\.\\d{3} s on: give --to",
         .remains = without_five(kept_recording("keep")),
         .setup =
             [](const Places& p) {
                 // The modified show is made first, then the earlier hash file the refused run
                 // must leave alone.
                 five_position_show(p);
                 // earlier_recording returns a setup function, which is called here at once with
                 // the same Places.
                 earlier_recording("keep")(p);
             }},
        {.name = "PlayerSceneTheSongNeverBegins",
         .tool = "greytide",
         .arguments = {"--scene", "11", "--dir", "{here}/five"},
         .status = 2,
         .line = "greytide: --scene 11: the song never ends the show, which stays in scene 7 "
                 "\\(window_scene\\) from \\d+\\.\\d{3} s on",
         .remains = without_five([](const Places& p) { nothing_on(p.here, {"a-file"}); }),
         .setup = five_position_show},
        {.name = "PlayerFromFarIntoASongThatNeverEnds",
         .tool = "greytide",
         .arguments = {"--from", "999999", "--dir", "{here}/five"},
         .status = 2,
         .line = "greytide: --from 999999.000 s: the song never ends the show, which stays in "
                 "scene 7 \\(window_scene\\) from \\d+\\.\\d{3} s on; choose an earlier time",
         .remains = without_five([](const Places& p) { nothing_on(p.here, {"a-file"}); }),
         .setup = five_position_show},
        // Figures exact where three decimals would contradict, and the module's real fault.
        {.name = "PlayerFromJustPastTheEnd",
         .tool = "greytide",
         .arguments = {"--from", "206.816445", "--dir", "{assets}"},
         .status = 2,
         .line = "greytide: --from 206.81645 s is past the show's end \\(it lasts 206.81644 s\\)",
         .remains = [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {.name = "PlayerModuleIsAFolder",
         .tool = "greytide",
         .arguments = {"--dir", "{here}/show"},
         .status = 2,
         .line = "greytide: '{here}/show' holds no show: vyssa.xm is a folder",
         .remains = [](const Places& p) { fs::remove_all(p.here / "show"); },
         .setup =
             [](const Places& p) {
                 // A data folder exists, so the show folder lacks only a usable module.
                 fs::create_directories(p.here / "show/data");
                 // The module's name is taken by a folder, which the expected line reports as
                 // such.
                 fs::create_directory(p.here / "show/vyssa.xm");
             }},
        {.name = "PlayerModuleIsAFifo",
         .tool = "greytide",
         .arguments = {"--dir", "{here}/show"},
         .status = 2,
         .line = "greytide: '{here}/show' holds no show: vyssa.xm is not a regular file",
         .remains = [](const Places& p) { fs::remove_all(p.here / "show"); },
         .setup =
             [](const Places& p) {
                 // The same layout as the folder case, with a named pipe in place of the module.
                 fs::create_directories(p.here / "show/data");
                 // The pipe's name is upper case, yet the expected line calls it vyssa.xm. The
                 // case expects the tool to find the module under its name whatever the case of
                 // the letters.
                 ASSERT_EQ(mkfifo((p.here / "show/VYSSA.XM").c_str(), 0644), 0);
             }},
        {.name = "ModuleCutShortUnderTheRecorder",
         .tool = "greytide-capture",
         .arguments = {"rec.mp4", "--dir", "{here}/show"},
         .status = 255,
         .line = "greytide-capture: the presentation ended with status 255 before anything was "
                 "recorded: {here}/rec.mp4 is empty",
         .remains =
             [](const Places& p) {
                 // The recorder leaves an empty rec.mp4 and says so in its line.
                 EXPECT_TRUE(fs::exists(p.here / "rec.mp4"));
                 // The show copy and the recording are removed here, because the folder is removed
                 // only after this check runs.
                 fs::remove(p.here / "rec.mp4");
                 fs::remove_all(p.here / "show");
             },
         .setup =
             [](const Places& p) {
                 // The default assets with the module cut to half its length.
                 fs::copy(p.assets, p.here / "show", fs::copy_options::recursive);
                 const fs::path module = p.here / "show/vyssa.xm";
                 // Half the byte length, rounded down, so the module ends partway through.
                 fs::resize_file(module, fs::file_size(module) / 2);
             },
         .presentation_text = true},
        {.name = "ObjectFileMissing",
         .tool = "greytide-capture",
         .arguments = {"rec", "--dir", "{broken}"},
         .status = 1,
         .line =
             "greytide-capture: the presentation stopped with status 1 \\(an object file cannot be "
             "opened\\); "
             "the recording up to there is {here}/rec",
         .remains =
             [](const Places& p) {
                 // The object file goes missing partway through, so at least one whole frame must
                 // be recorded before the presentation stops.
                 expect_whole_frames(p.here / "rec", 1);
                 // The sound must still match the frames left when the presentation stops with
                 // status 1.
                 expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
             }},
    };
    // A reference to the function-local static, so every caller sees the same rows in the same
    // order.
    return table;
}

// An empty fixture. The parameter is only an index into cases().
class ToolFailures : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(ToolFailures, OneLineAStatusAndNothingHalfWritten) {
    // Binds to a row of the static table, which lives for the whole program.
    const FailureCase& c = cases()[GetParam()];
    // A fresh small disk for each case. The mount check follows at once, because cases that write
    // to {disk} need it.
    SmallDisk disk;
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs (the test runs as root in CI)";
    // The aggregate's order is here, disk, assets, broken. The first and last are two separate new
    // scratch folders.
    Places places{new_scratch_folder(), disk.path(), GREYTIDE_ASSET_DIR, new_scratch_folder()};
    // The default assets without data/sphere.r3d, as links.
    fs::create_directory(places.broken / "data");
    for (const auto& entry : fs::recursive_directory_iterator(places.assets)) {
        const fs::path relative = fs::relative(entry.path(), places.assets);
        // Every regular file is linked except data/sphere.r3d. The recorder then fails only when
        // the presentation reaches that object file.
        if (entry.is_regular_file() && relative != fs::path("data/sphere.r3d"))
            fs::create_symlink(entry.path(), places.broken / relative);
    }
    // Every case has this file. It serves as a parent that is not a folder, and it is why the
    // expected listings name a-file.
    std::ofstream(places.here / "a-file") << "x";
    // The only case that needs a stale frame made before the run, matched by its name.
    if (std::string(c.name) == "CaptureFolderWithFrames") {
        fs::create_directory(places.here / "old");
        std::ofstream(places.here / "old/frame-000000.png") << "stale";
    }
    // All four fake ffmpeg scripts are written for every case. The cases pick one through --ffmpeg
    // with a ./ path relative to the scratch folder.
    for (const auto& [name, text] : {std::pair{"failing-ffmpeg", FAILING_FFMPEG},
                                     {"failing-half-way", FAILING_HALF_WAY},
                                     {"hanging-ffmpeg", HANGING_FFMPEG},
                                     {"slow-ffmpeg", SLOW_FFMPEG}}) {
        std::ofstream(places.here / name) << text;
        // owner_all gives read, write and execute to the owner, so the scripts can be run
        // directly.
        fs::permissions(places.here / name, fs::perms::owner_all);
    }
    // Setup runs before the disk is filled, so the files it places on {disk} still fit.
    if (c.setup) c.setup(places);
    if (c.fill_disk) fill(disk.path());

    ToolCommand command;
    command.tool = c.tool;
    // Placeholders are expanded here, once the scratch folders exist.
    for (const std::string& a : c.arguments) command.arguments.push_back(places.expand(a));
    command.folder = places.here;
    // An empty stdout_path expands to empty.
    command.stdout_path = places.expand(c.stdout_path);
    command.signal = c.signal;
    // The lambda captures c and places by reference. run_tool is called within this scope, so both
    // stay alive for every call.
    if (c.send_when) command.send_when = [&] { return c.send_when(places); };
    const ToolRun run = run_tool(command);
    // The scripts and the fixture files are not the tool's.
    for (const char* name : {"failing-ffmpeg", "failing-half-way", "hanging-ffmpeg", "slow-ffmpeg",
                             "slow-ffmpeg.started"})
        fs::remove(places.here / name);

    // The tool's whole standard error is printed when the status differs.
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.signal != 0) {
        // A signal case whose moment never came would otherwise pass only on the status.
        EXPECT_TRUE(run.signal_sent);
    }
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(run.err)) {
        // When the presentation writes to the same stream, only lines starting with the tool's
        // name and a colon are kept.
        if (!c.presentation_text || line.rfind(c.tool + std::string(":"), 0) == 0)
            lines.push_back(line);
    }
    // An empty expected line means standard error must carry none of the tool's lines.
    if (c.line.empty()) {
        EXPECT_EQ(lines, std::vector<std::string>{}) << run.err;
    } else {
        // Exactly one line. ASSERT stops here, so lines[0] below is never read from an empty
        // vector.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // The whole line must match after the places are expanded. A partial match is not enough.
        EXPECT_TRUE(matches_whole(lines[0], places.expand(c.line))) << lines[0];
    }
    // Runs while the tool's leftovers are still on disk. Cases that leave files outside the
    // scratch folders remove them here.
    c.remains(places);
    // Both scratch folders are removed. The tmpfs goes with the SmallDisk at the end of the scope.
    fs::remove_all(places.here);
    fs::remove_all(places.broken);
}

// One test per row, from index 0 to the table's size.
INSTANTIATE_TEST_SUITE_P(Table, ToolFailures, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The row's name becomes the test's name, so a failure report shows
                             // which case broke.
                             return std::string(cases()[info.param].name);
                         });
