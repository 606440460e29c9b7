// The tools under faults: a full disk (a 2 MB tmpfs mounted for the test, and /dev/full),
// outputs that cannot be made, an ffmpeg that fails, hangs or is slow, signals at chosen
// moments, option values past the show, and an object file missing under the recorder. Every
// case states the status, the one line on standard error, and what may remain on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/tool_run.h"
#include "tools/headless/frame_range.h"

namespace fs = std::filesystem;

namespace {

// Runs the tools under faults and checks the exit status, the single line on standard error, and
// what is left on disk. Each fault is a row of cases(), and INSTANTIATE_TEST_SUITE_P makes one
// named test per row. The test body builds a fresh Places, writes a fixture file and fake ffmpeg
// scripts, and may fill the small disk. It then runs the tool with expanded arguments and, if the
// row asks, a signal that is sent once a polled predicate holds. It removes the scripts before
// calling the row's remains check, which reads back PNG frames, WAV headers, hash files or,
// through ffprobe, video files. NO_SPACE is the system's message for a full device.
constexpr const char* NO_SPACE = "No space left on device";

// A 2 MB tmpfs of the test's own. CI runs as root and can mount one; where it cannot, the
// cases that need it fail rather than pass unseen.
class SmallDisk {
  public:
    // mount needs privilege; a failure is not reported here but kept in mounted_, which the test
    // asserts on.
    SmallDisk() : path_(new_scratch_folder()) {
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    // Unmounting first discards the tmpfs and all it holds; remove_all then deletes the scratch
    // folder that served as the mount point.
    ~SmallDisk() {
        if (mounted_) umount(path_.c_str());
        fs::remove_all(path_);
    }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
    bool mounted_ = false;
};

// Fills `disk` up: a file named filler takes every free byte.
void fill(const fs::path& disk) {
    // Writes 64 KiB blocks until fwrite comes back short, which on the 2 MB tmpfs means the device
    // has run out of space.
    std::FILE* f = std::fopen((disk / "filler").c_str(), "wb");
    // ASSERT here returns from fill only, not from the calling test.
    ASSERT_NE(f, nullptr);
    const std::vector<char> block(65536, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

// Reads four bytes at `at` as a little-endian unsigned number. The loop starts at the highest byte
// and shifts each one up, so bytes 2c 00 00 00 give 44. The caller must make sure at + 4 is within
// the string.
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// Counts by extension only, so a gap in the numbering is not seen here; expect_whole_frames finds
// it by opening each name in turn.
size_t png_count(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == ".png";
    return count;
}

// The PNG frames of `folder` are frame-000000.png up to some frame-N.png with no gap, each a
// whole file (it ends with the IEND chunk); at least `at_least` of them.
void expect_whole_frames(const fs::path& folder, size_t at_least) {
    // With count files present, whole frames must use the numbers 0 to count-1. If one number is
    // missing, some file beyond count-1 exists, and the lookup of the missing name comes back too
    // short to end with IEND.
    const size_t count = png_count(folder);
    EXPECT_GE(count, at_least) << folder;
    static const std::string IEND("IEND\xae\x42\x60\x82", 8);
    for (size_t n = 0; n < count; ++n) {
        char name[32];
        // %06zu pads to six digits, so n = 7 gives frame-000007.png.
        std::snprintf(name, sizeof name, "frame-%06zu.png", n);
        const std::string bytes = read_text(folder / name);
        // ASSERT ends the check at the first missing or very short frame, so later frames are not
        // reported.
        ASSERT_GE(bytes.size(), IEND.size()) << name << ": missing or cut (a gap in the frames)";
        EXPECT_EQ(bytes.substr(bytes.size() - IEND.size()), IEND) << name << " is cut";
    }
}

// audio.wav's header tells the length the file has; with `frames` pictures beside it, the
// sound is exactly as long as they are.
void expect_true_wav(const fs::path& folder, std::optional<int64_t> frames = std::nullopt) {
    // Checks the 44-byte WAV header: the RIFF size at offset 4 is the file size minus 8, and the
    // data size at offset 40 is the file size minus 44. A file of 4044 bytes must read 4036 and
    // 4000.
    const std::string wav = read_text(folder / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "RIFF size";
    EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "data size";
    // The data must hold a whole number of 4-byte sample frames.
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
    if (frames) {
        // With 4 bytes per sample frame, the data must be exactly 4 * frame_sample(frames) bytes,
        // so sound and pictures end together.
        EXPECT_EQ(static_cast<int64_t>(wav.size() - 44), 4 * frame_sample(*frames));
    }
}

// Every line of the hash file is whole ("frame hash"), numbered from 0 with no gap; returns
// how many there are.
size_t whole_hash_lines(const fs::path& file) {
    // A text that does not end in a newline means the last line was cut mid-write.
    const std::string text = read_text(file);
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << file << " ends mid-line";
    // A line is the decimal frame number, one space, and 16 lowercase hexadecimal digits, matched
    // against the whole line.
    static const std::regex LINE("(\\d+) [0-9a-f]{16}");
    const std::vector<std::string> lines = lines_of(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::smatch match;
        // The first bad or misnumbered line is reported and its index returned. That index is the
        // count of good lines before it, so a caller comparing the count also fails.
        if (!std::regex_match(lines[n], match, LINE) || std::stoul(match[1]) != n) {
            ADD_FAILURE() << "line " << n << " of " << file << ": " << lines[n];
            return n;
        }
    }
    return lines.size();
}

// Runs ffprobe on the first video stream, decoding it to count frames, and prints the requested
// entries as bare CSV. Standard error is merged in, so an ffprobe error comes back as the text.
// Trailing newlines and commas are stripped, so "h264,250,\n" becomes "h264,250". The result is
// empty if popen fails.
std::string probe(const fs::path& file, const std::string& entries) {
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries " + entries +
        " -of csv=p=0 '" + file.string() + "' 2>&1";
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

// Where a case runs: {here} is its own scratch folder (also the current folder), {disk} the
// small tmpfs, {assets} the default assets, {broken} a copy of them without data/sphere.r3d.
struct Places {
    fs::path here;
    fs::path disk;
    fs::path assets;
    fs::path broken;
    // Replaces every occurrence of each placeholder with its path, in the order {here}, {disk},
    // {assets}, {broken}. It is used on the arguments before a run and on the expected line, which
    // is a regular expression, after it; the paths go into the pattern as they are.
    std::string expand(std::string text) const {
        for (const auto& [name, path] : {std::pair<std::string, const fs::path&>{"{here}", here},
                                         {"{disk}", disk},
                                         {"{assets}", assets},
                                         {"{broken}", broken}}) {
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), path.string());
        }
        return text;
    }
};

// The table uses aggregate initialization in field order. name, tool, arguments, status, line and
// remains are given in every row; later fields are given only up to the last one a row needs.
// Signal statuses are 128 plus the signal number: 130 for SIGINT and 143 for SIGTERM.
struct FailureCase {
    const char* name;
    const char* tool;
    std::vector<std::string> arguments;
    int status;
    std::string line;  // the one line on standard error (a regular expression, places expanded)
    std::function<void(const Places&)> remains;  // what may be left on disk
    bool fill_disk = false;                      // {disk} full before the run
    // The file standard output is sent to; RunnerStandardOutputFull sets it to /dev/full.
    std::string stdout_path = {};
    // 0 means no signal is sent; signal_sent is checked only when this is non-zero.
    int signal = 0;
    std::function<bool(const Places&)> send_when = {};  // the moment the signal goes
};

// The listing must equal `but` exactly, entries below a subfolder included, as in {"a-file",
// "old", "old/frame-000000.png"}.
void nothing_on(const fs::path& folder, const std::vector<std::string>& but = {}) {
    EXPECT_EQ(contents_of(folder), but) << folder;
}

// Fake ffmpeg programs: their last argument is the output file.
const char* const FAILING_FFMPEG = "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n";
// Reads a megabyte from descriptor 3 before failing, so the tool has already started streaming to
// it when the failure comes.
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

// A function-local static, so the table is built on first use. That happens when
// INSTANTIATE_TEST_SUITE_P calls cases().size() during static initialization.
const std::vector<FailureCase>& cases() {
    // Statuses used: 3 for outputs that cannot be written or ffmpeg failing, 2 for ranges past the
    // show, 1 when the presentation itself stops, and 130 or 143 for signals.
    static const std::vector<FailureCase> table = {
        // A full disk.
        {"PngFolderOnAFullDisk",
         "greytide-capture",
         {"{disk}/rec", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-capture: cannot write {disk}/rec/(frame-\\d{6}\\.png|audio\\.wav): " +
             std::string(NO_SPACE) + "; the .* before (it|the fault) (is|are) complete",
         [](const Places& p) {
             // The 2 MB runs out mid-recording; at least one whole frame must remain, and the WAV
             // header must still match its file's length.
             expect_whole_frames(p.disk / "rec", 1);
             expect_true_wav(p.disk / "rec");
         }},
        {"Mp4OnAFullDisk",
         "greytide-capture",
         {"{disk}/rec.mp4", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-capture: ffmpeg failed: .*" + std::string(NO_SPACE) +
             ".*; {disk}/rec.mp4 removed",
         [](const Places& p) { nothing_on(p.disk); }},
        {"MkvOnAFullDisk",
         "greytide-capture",
         {"{disk}/rec.mkv", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-capture: ffmpeg failed: .*" + std::string(NO_SPACE) +
             ".*; {disk}/rec.mkv removed",
         [](const Places& p) { nothing_on(p.disk); }},
        {"RunnerPngOnAFullDisk",
         "greytide-virtual",
         {"--png", "{disk}/frames", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write {disk}/frames/frame-\\d{6}\\.png: " +
             std::string(NO_SPACE) + " \\(the frames before it are complete\\)",
         [](const Places& p) { expect_whole_frames(p.disk / "frames", 1); }},
        {"RunnerHashesOnAFullDisk",
         "greytide-virtual",
         {"--hashes", "{disk}/hashes", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write {disk}/hashes: " + std::string(NO_SPACE) +
             " \\(removed\\)",
         [](const Places& p) { nothing_on(p.disk, {"filler"}); },
         true},
        {"RunnerHashesToDevFull",
         "greytide-virtual",
         {"--hashes", "/dev/full", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write /dev/full: " + std::string(NO_SPACE),
         [](const Places&) {
             // /dev/full must still be a character device after the run.
             struct stat st;
             EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode))
                 << "a device is never removed";
         }},
        {"RunnerStandardOutputFull",
         "greytide-virtual",
         {"--hashes", "-", "--to", "30", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write standard output: " + std::string(NO_SPACE),
         [](const Places& p) { nothing_on(p.here, {"a-file"}); },
         false,
         "/dev/full"},
        // Outputs that cannot be made.
        {"CaptureFolderUnderAFile",
         "greytide-capture",
         {"{here}/a-file/frames", "--dir", "{assets}"},
         3,
         "greytide-capture: cannot write {here}/a-file/frames: Not a directory",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"CaptureFileUnderAFile",
         "greytide-capture",
         {"{here}/a-file/rec.mp4", "--dir", "{assets}"},
         3,
         "greytide-capture: cannot write {here}/a-file/rec.mp4: Not a directory",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"CaptureFolderThatIsAFile",
         "greytide-capture",
         {"{here}/a-file", "--dir", "{assets}"},
         3,
         "greytide-capture: cannot write {here}/a-file: it is a file, not a folder",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"CaptureFolderWithFrames",
         "greytide-capture",
         {"{here}/old", "--dir", "{assets}"},
         3,
         "greytide-capture: cannot write {here}/old: the folder already holds files \\(name a new "
         "or empty folder\\)",
         [](const Places& p) {
             // The pre-existing folder and its stale frame are left untouched; the test body
             // creates them for this row only.
             nothing_on(p.here, {"a-file", "old", "old/frame-000000.png"});
         }},
        {"RunnerPngUnderAFile",
         "greytide-virtual",
         {"--png", "{here}/a-file/frames", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write {here}/a-file/frames: Not a directory",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"RunnerHashesUnderAFile",
         "greytide-virtual",
         {"--hashes", "{here}/a-file/h", "--dir", "{assets}"},
         3,
         "greytide-virtual: cannot write {here}/a-file/h: Not a directory",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        // ffmpeg failing at once, half-way, or hanging after its failure; and a slow one.
        {"FfmpegFailingAtOnce",
         "greytide-capture",
         {"rec.mp4", "--ffmpeg", "./failing-ffmpeg", "--dir", "{assets}"},
         3,
         "greytide-capture: ffmpeg failed: Unknown encoder 'libx264'; {here}/rec.mp4 removed",
         [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mp4")); }},
        {"FfmpegFailingHalfWay",
         "greytide-capture",
         {"rec.mp4", "--to", "20", "--ffmpeg", "./failing-half-way", "--dir", "{assets}"},
         3,
         "greytide-capture: ffmpeg failed: No space left on device; {here}/rec.mp4 removed",
         [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mp4")); }},
        {"FfmpegHangingAfterItsFailure",
         "greytide-capture",
         {"rec.mkv", "--to", "20", "--ffmpeg", "./hanging-ffmpeg", "--dir", "{assets}"},
         3,
         "greytide-capture: ffmpeg failed: Error writing trailer: No space left on device; "
         "{here}/rec.mkv removed",
         [](const Places& p) { EXPECT_FALSE(fs::exists(p.here / "rec.mkv")); }},
        {"SlowFfmpeg",
         "greytide-capture",
         {"rec.mp4", "--to", "2", "--ffmpeg", "./slow-ffmpeg", "--dir", "{assets}"},
         0,
         "",
         [](const Places& p) { EXPECT_TRUE(fs::exists(p.here / "rec.mp4")); }},
        {"SigtermWhileFfmpegIsSlow",
         "greytide-capture",
         {"rec.mp4", "--to", "20", "--ffmpeg", "./slow-ffmpeg", "--dir", "{assets}"},
         143,
         "greytide-capture: stopped by TERM; the recording up to there is {here}/rec.mp4",
         [](const Places& p) { EXPECT_TRUE(fs::exists(p.here / "rec.mp4")); },
         false,
         "",
         SIGTERM,
         [](const Places& p) { return fs::exists(p.here / "slow-ffmpeg.started"); }},
        // Signals at chosen moments: the recording is finished, then the status tells.
        {"SigintDuringAFolder",
         "greytide-capture",
         {"rec", "--dir", "{assets}"},
         130,
         "greytide-capture: stopped by INT; the recording up to there is {here}/rec",
         [](const Places& p) {
             // The signal goes once frame 100 exists, so at least 100 whole frames remain, and the
             // WAV data must match exactly the number of pictures written.
             expect_whole_frames(p.here / "rec", 100);
             expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
         },
         false,
         "",
         SIGINT,
         [](const Places& p) { return fs::exists(p.here / "rec/frame-000100.png"); }},
        {"SigtermDuringAFolder",
         "greytide-capture",
         {"rec", "--dir", "{assets}"},
         143,
         "greytide-capture: stopped by TERM; the recording up to there is {here}/rec",
         [](const Places& p) {
             // Sent once frame 30 exists, so at least 30 whole frames must remain.
             expect_whole_frames(p.here / "rec", 30);
             expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
         },
         false,
         "",
         SIGTERM,
         [](const Places& p) { return fs::exists(p.here / "rec/frame-000030.png"); }},
        {"SigintDuringAnMkv",
         "greytide-capture",
         {"rec.mkv", "--dir", "{assets}"},
         130,
         "greytide-capture: stopped by INT; the recording up to there is {here}/rec.mkv",
         [](const Places& p) {
             // Expects output such as "png,123": the file must decode as PNG video with at least
             // one frame.
             const std::string probed =
                 probe(p.here / "rec.mkv", "stream=codec_name,nb_read_frames");
             EXPECT_TRUE(std::regex_match(probed, std::regex("png,[1-9][0-9]*"))) << probed;
         },
         false,
         "",
         SIGINT,
         [](const Places& p) {
             // On error, file_size returns the largest uintmax_t, which would pass the > 1'000'000
             // test, so the error code must also be clear.
             std::error_code code;
             return fs::file_size(p.here / "rec.mkv", code) > 1'000'000 && !code;
         }},
        {"SigtermDuringAnMp4",
         "greytide-capture",
         {"rec.mp4", "--dir", "{assets}"},
         143,
         "greytide-capture: stopped by TERM; the recording up to there is {here}/rec.mp4",
         [](const Places& p) {
             // Expects output such as "h264,40": the MP4 must decode as H.264 with at least one
             // frame.
             const std::string probed =
                 probe(p.here / "rec.mp4", "stream=codec_name,nb_read_frames");
             EXPECT_TRUE(std::regex_match(probed, std::regex("h264,[1-9][0-9]*"))) << probed;
         },
         false,
         "",
         SIGTERM,
         [](const Places& p) {
             // As above, a failed file_size returns a huge value, so the error code is checked
             // too.
             std::error_code code;
             return fs::file_size(p.here / "rec.mp4", code) > 0 && !code;  // ffmpeg has begun
         }},
        {"SigintDuringTheRunnersOutputs",
         "greytide-virtual",
         {"--hashes", "{here}/hashes", "--png", "{here}/frames", "--dir", "{assets}"},
         130,
         "greytide-virtual: stopped by INT at frame \\d+; the output up to there is complete",
         [](const Places& p) {
             // Every PNG frame must have exactly one whole hash line, and the reverse.
             expect_whole_frames(p.here / "frames", 100);
             EXPECT_EQ(whole_hash_lines(p.here / "hashes"), png_count(p.here / "frames"));
         },
         false,
         "",
         SIGINT,
         [](const Places& p) { return fs::exists(p.here / "frames/frame-000100.png"); }},
        {"SigtermDuringRunnerHashes",
         "greytide-virtual",
         {"--hashes", "{here}/hashes", "--dir", "{assets}"},
         143,
         "greytide-virtual: stopped by TERM at frame \\d+; the output up to there is complete",
         [](const Places& p) { EXPECT_GT(whole_hash_lines(p.here / "hashes"), 100u); },
         false,
         "",
         SIGTERM,
         [](const Places& p) {
             // The first 100 lines take 10*19 + 90*20 = 1990 bytes, and later lines take at least
             // 21, so 4096 bytes means well over 100 lines were written.
             std::error_code code;
             return fs::file_size(p.here / "hashes", code) > 4096 && !code;
         }},
        // Values that pass the parser but lie past the show; an object file missing.
        {"FromPastTheShow",
         "greytide-capture",
         {"rec", "--from", "1e6", "--dir", "{assets}"},
         2,
         "greytide-capture: the show ended before the range began: nothing recorded, {here}/rec "
         "not made",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"FromPastTheShowIntoAnMkv",
         "greytide-capture",
         {"rec.mkv", "--from", "2000", "--dir", "{assets}"},
         2,
         "greytide-capture: the show ended before the range began: nothing recorded, "
         "{here}/rec.mkv not made",
         [](const Places& p) { nothing_on(p.here, {"a-file"}); }},
        {"ObjectFileMissing",
         "greytide-capture",
         {"rec", "--dir", "{broken}"},
         1,
         "greytide-capture: the presentation stopped with status 1 \\(an object file cannot be "
         "opened\\); "
         "the recording up to there is {here}/rec",
         [](const Places& p) {
             // The broken assets lack data/sphere.r3d, so the presentation stops with status 1; at
             // least one whole frame and a matching WAV must remain.
             expect_whole_frames(p.here / "rec", 1);
             expect_true_wav(p.here / "rec", png_count(p.here / "rec"));
         }},
    };
    return table;
}

// The test parameter is the row's index in cases().
class ToolFailures : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(ToolFailures, OneLineAStatusAndNothingHalfWritten) {
    const FailureCase& c = cases()[GetParam()];
    SmallDisk disk;
    // Asserted for every row, even those that never use {disk}, so a machine that cannot mount
    // fails every row.
    ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs (the test runs as root in CI)";
    // here and broken are each a fresh scratch folder; disk is the tmpfs owned by SmallDisk.
    Places places{new_scratch_folder(), disk.path(), GREYTIDE_ASSET_DIR, new_scratch_folder()};
    // The default assets without data/sphere.r3d, as links.
    fs::create_directory(places.broken / "data");
    // Only the data subfolder is created here, so each link's parent folder exists only for files
    // at the top level or directly in data.
    for (const auto& entry : fs::recursive_directory_iterator(places.assets)) {
        const fs::path relative = fs::relative(entry.path(), places.assets);
        if (entry.is_regular_file() && relative != fs::path("data/sphere.r3d"))
            fs::create_symlink(entry.path(), places.broken / relative);
    }
    // a-file exists in every row, which is why most remains lists include it and why the
    // under-a-file rows aim at it.
    std::ofstream(places.here / "a-file") << "x";
    if (std::string(c.name) == "CaptureFolderWithFrames") {
        fs::create_directory(places.here / "old");
        std::ofstream(places.here / "old/frame-000000.png") << "stale";
    }
    for (const auto& [name, text] : {std::pair{"failing-ffmpeg", FAILING_FFMPEG},
                                     {"failing-half-way", FAILING_HALF_WAY},
                                     {"hanging-ffmpeg", HANGING_FFMPEG},
                                     {"slow-ffmpeg", SLOW_FFMPEG}}) {
        // owner_all replaces the file's permissions with read, write and execute for the owner, so
        // the script can be run as ./name.
        std::ofstream(places.here / name) << text;
        fs::permissions(places.here / name, fs::perms::owner_all);
    }
    // Only RunnerHashesOnAFullDisk starts with a full disk, so its remains list includes filler;
    // the other full-disk rows fill the 2 MB themselves while recording.
    if (c.fill_disk) fill(disk.path());

    ToolCommand command;
    command.tool = c.tool;
    // Arguments are expanded now; the expected line is expanded later, at the check.
    for (const std::string& a : c.arguments) command.arguments.push_back(places.expand(a));
    command.folder = places.here;
    command.stdout_path = c.stdout_path;
    command.signal = c.signal;
    // Captures places by reference; run_tool calls the predicate only while places is still alive.
    if (c.send_when) command.send_when = [&] { return c.send_when(places); };
    const ToolRun run = run_tool(command);
    // The scripts and the fixture files are not the tool's.
    for (const char* name : {"failing-ffmpeg", "failing-half-way", "hanging-ffmpeg", "slow-ffmpeg",
                             "slow-ffmpeg.started"})
        fs::remove(places.here / name);

    EXPECT_EQ(run.status, c.status) << run.err;
    // signal_sent shows the predicate fired and the signal went before the tool finished on its
    // own.
    if (c.signal != 0) {
        EXPECT_TRUE(run.signal_sent);
    }
    const std::vector<std::string> lines = lines_of(run.err);
    // An empty line means the run must succeed silently: standard error must be empty.
    if (c.line.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // regex_match must match the whole line, not just part of it.
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(places.expand(c.line)))) << lines[0];
    }
    c.remains(places);
    // The tmpfs and its mount point are removed by SmallDisk's destructor when disk goes out of
    // scope.
    fs::remove_all(places.here);
    fs::remove_all(places.broken);
}

// One test per row, named after the row's name, so each name must be unique and made only of
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Table, ToolFailures, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(cases()[info.param].name);
                         });
