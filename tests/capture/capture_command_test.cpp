// The capture command as a program: its options and error lines, identical recordings, scene
// ranges that join up, a key break on record, and sound and pictures lining up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_files.h"
#include "platform/machine.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"
#include "tools/formats/xm_writer.h"
#include "tools/recording/capture_session.h"
#include "tools/recording/video_encoder.h"

namespace fs = std::filesystem;
using platform::Ticks;
using platform::TICKS_PER_RETRACE;
using platform::TICKS_PER_SAMPLE;
using platform::TICKS_PER_SECOND;

namespace {

// Runs the command with `arguments` (and `environment` assignments before it) in `folder`.
ToolRun run_capture(const fs::path& folder, const std::string& arguments,
                    const std::string& environment = "") {
    ToolCommand command;
    command.tool = "greytide-capture";
    command.arguments = words_of(arguments);
    command.folder = folder;
    if (!environment.empty()) command.environment = {environment};
    return run_tool(command);
}

bool have_assets() {
    return fs::exists(fs::path(GREYTIDE_ASSET_DIR) / "vyssa.xm");
}

bool have_ffmpeg() {
    return !find_program("ffmpeg").empty() && !find_program("ffprobe").empty();
}

// Standard output of a shell command.
std::string output_of(const std::string& command) {
    return run_command(command).out;
}

void write_script(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// Frames kept for --from/--to in seconds.
int64_t frames_between(double from, double to) {
    return frame_at(std::llround(to * TICKS_PER_SECOND)) -
           first_frame_from(std::llround(from * TICKS_PER_SECOND));
}

class CaptureCommand : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder_); }
    std::string assets() const { return std::string(" --dir ") + GREYTIDE_ASSET_DIR; }
    fs::path folder_ = new_scratch_folder();
};

// Tests that run the presentation on the default assets.
class CaptureAssets : public CaptureCommand {
  protected:
    void SetUp() override { ASSERT_TRUE(have_assets()) << "no assets in " << GREYTIDE_ASSET_DIR; }
};

}  // namespace

TEST_F(CaptureCommand, FailuresAreOneLineWithStatus3) {
    const fs::path file = folder_ / "a-file";
    std::ofstream(file) << "x";
    write_script(folder_ / "failing-ffmpeg",
                 "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n");
    struct Case {
        std::string arguments;
        std::string environment;
        std::string message;
    };
    const Case cases[] = {
        {"a-file/frames", "", "greytide-capture: cannot write " + (file / "frames").string()},
        {"a-file/out.mp4 --ffmpeg /bin/true", "",
         "greytide-capture: cannot write " + (file / "out.mp4").string()},
        {"out.mp4 --ffmpeg greytide-no-such-program", "",
         "greytide-capture: writing 'out.mp4' needs ffmpeg"},
        {"out.mkv", "PATH=/nonexistent", "greytide-capture: writing 'out.mkv' needs ffmpeg"},
        {"out.mp4 --ffmpeg ./failing-ffmpeg", "",
         "greytide-capture: ffmpeg failed: Unknown encoder 'libx264'"},
    };
    for (const Case& c : cases) {
        // No hi-colour mode: the presentation ends at once, so only the recording is tested.
        const ToolRun run = run_capture(folder_, c.arguments + " --no-hicolor", c.environment);
        EXPECT_EQ(run.status, 3) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(CaptureCommand, MissingModeGivesItsLineAndAnEmptyRecording) {
    const ToolRun run = run_capture(folder_, "rec --no-hicolor");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, " vesamode 320x200x16b NOT found \n");
    EXPECT_EQ(run.err,
              "greytide-capture: the presentation ended with status 255 before anything "
              "was recorded: " +
                  (folder_ / "rec").string() + " is empty\n");
    EXPECT_TRUE(picture_files(folder_ / "rec").empty());
    EXPECT_TRUE(read_wav(folder_ / "rec" / "audio.wav").empty());
    EXPECT_EQ(read_text(folder_ / "rec" / "audio.wav").size(), 44u);
}

TEST_F(CaptureAssets, SameAssetsGiveTheSameRecording) {
    const ToolRun first = run_capture(folder_, "one --from 1 --to 4" + assets());
    const ToolRun second = run_capture(folder_, "two --from 1 --to 4" + assets());
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.err, "");  // not a terminal: no progress
    const auto one = picture_files(folder_ / "one");
    const auto two = picture_files(folder_ / "two");
    ASSERT_EQ(static_cast<int64_t>(one.size()), frames_between(1, 4));
    ASSERT_EQ(one.size(), two.size());
    for (size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(read_text(one[i]), read_text(two[i])) << one[i];
    }
    const std::string sound = read_text(folder_ / "one" / "audio.wav");
    EXPECT_EQ(sound, read_text(folder_ / "two" / "audio.wav"));
    const int64_t samples = frame_sample(frame_at(4 * TICKS_PER_SECOND)) -
                            frame_sample(first_frame_from(TICKS_PER_SECOND));
    EXPECT_EQ(static_cast<int64_t>(sound.size()), 44 + 4 * samples);
}

// One time grammar in every program: minutes and seconds name the same moment as seconds, to
// the same pictures and sound; the scene option has one spelling, the old one kept.
TEST_F(CaptureAssets, ClockTimesAndSceneSpellingsRecordTheSame) {
    const ToolRun seconds = run_capture(folder_, "seconds --from 107.5 --to 107.7" + assets());
    const ToolRun clock = run_capture(folder_, "clock --from 1:47.5 --to 1:47.700" + assets());
    ASSERT_EQ(seconds.status, 0) << seconds.err;
    ASSERT_EQ(clock.status, 0) << clock.err;
    const auto a = picture_files(folder_ / "seconds");
    const auto b = picture_files(folder_ / "clock");
    ASSERT_EQ(static_cast<int64_t>(a.size()), frames_between(107.5, 107.7));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(read_bytes(a[i]), read_bytes(b[i])) << b[i];
    EXPECT_EQ(read_bytes(folder_ / "seconds" / "audio.wav"),
              read_bytes(folder_ / "clock" / "audio.wav"));
    ASSERT_EQ(run_capture(folder_, "old --scenes 2" + assets()).status, 0);
    ASSERT_EQ(run_capture(folder_, "new --scene 2" + assets()).status, 0);
    const auto old_spelling = picture_files(folder_ / "old");
    const auto new_spelling = picture_files(folder_ / "new");
    ASSERT_FALSE(old_spelling.empty());
    ASSERT_EQ(old_spelling.size(), new_spelling.size());
    for (size_t i = 0; i < old_spelling.size(); ++i)
        ASSERT_EQ(read_bytes(old_spelling[i]), read_bytes(new_spelling[i])) << new_spelling[i];
}

TEST_F(CaptureAssets, ATerminalShowsProgress) {
    // The command on a pseudo-terminal: its progress line goes there, with standard output.
    const std::string out = (folder_ / "rec").string();
    TerminalChild child([&] {
        const std::string program = std::string(GREYTIDE_BINARY_DIR) + "/greytide-capture";
        execl(program.c_str(), program.c_str(), out.c_str(), "--to", "1", "--dir",
              GREYTIDE_ASSET_DIR, static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_TRUE(child.started());
    child.drain_to_end();
    const int status = child.wait();
    const std::string& shown = child.seen();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The last state: every frame of the range, the full bar, a speed and no time left.
    const std::string last = "frames 70/70 [####################] 100%  ";
    const size_t at = shown.rfind(last);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NE(shown.find("x real time, 0:00 left", at), std::string::npos) << shown;
    EXPECT_EQ(picture_files(folder_ / "rec").size(), 70u);
}

TEST_F(CaptureAssets, AspectScaleMakes1600x1200) {
    const ToolRun run = run_capture(folder_, "big --to 0.1 --aspect" + assets());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto files = picture_files(folder_ / "big");
    ASSERT_EQ(static_cast<int64_t>(files.size()), frames_between(0, 0.1));
    const Picture picture = read_picture(files.back());
    EXPECT_EQ(picture.width, 1600);
    EXPECT_EQ(picture.height, 1200);
}

TEST_F(CaptureAssets, SceneRangesJoinUp) {
    ASSERT_EQ(run_capture(folder_, "a --scenes 2" + assets()).status, 0);
    ASSERT_EQ(run_capture(folder_, "b --scenes 3" + assets()).status, 0);
    ASSERT_EQ(run_capture(folder_, "ab --scenes 2-3" + assets()).status, 0);
    const auto a = picture_files(folder_ / "a");
    const auto b = picture_files(folder_ / "b");
    const auto ab = picture_files(folder_ / "ab");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(ab.size(), a.size() + b.size());
    for (size_t i = 0; i < ab.size(); ++i) {
        const fs::path& part = i < a.size() ? a[i] : b[i - a.size()];
        ASSERT_EQ(read_text(ab[i]), read_text(part)) << ab[i];
    }
    std::vector<int16_t> joined = read_wav(folder_ / "a" / "audio.wav");
    const std::vector<int16_t> second = read_wav(folder_ / "b" / "audio.wav");
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(read_wav(folder_ / "ab" / "audio.wav"), joined);
}

TEST_F(CaptureAssets, AKeyBreakIsRecordedToTheEnd) {
    const ToolRun run = run_capture(folder_, "break --key 2" + assets());
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.out.find("grey break deluxe\n"), std::string::npos);
    const int64_t frames = static_cast<int64_t>(picture_files(folder_ / "break").size());
    // The break comes at the first sync value after the key, within the song's first seconds.
    EXPECT_GE(frames, frames_between(0, 2));
    EXPECT_LT(frames, frames_between(0, 30));
    EXPECT_EQ(static_cast<int64_t>(read_wav(folder_ / "break" / "audio.wav").size()),
              2 * frame_sample(frames));
}

namespace {

// The flash module: speed 6 at 125 BPM, so a tick is 882 samples and a row 5292. On each flash
// row a short burst of sound starts on channel 0 and channel 1 carries the sync value 1, which
// flashes the screen white.
constexpr int ROW_SAMPLES = 6 * 882;
constexpr int FLASH_ROWS[] = {4, 11, 19, 26, 34, 41, 49, 56};

XmModule flash_module() {
    XmModule m;
    m.channels = 2;
    m.speed = 6;
    m.bpm = 125;
    XmPattern pattern(64, 2);
    for (int row : FLASH_ROWS) {
        pattern.at(row, 0) = {xm_note(4, 0), 1, 0, 0, 0};
        pattern.at(row, 1).effect = XM_EFFECT_W;
        pattern.at(row, 1).param = 1;
    }
    m.patterns = {pattern};
    m.order = {0};
    // A square burst of 400 points at 8363 Hz: 2109 samples, well inside one row.
    XmInstrument burst;
    burst.name = "burst";
    for (int i = 0; i < 400; ++i) burst.data.push_back(i % 40 < 20 ? 100 : -100);
    m.instruments = {burst};
    return m;
}

// The first sample of every burst: a sound after at least 1000 silent frames.
std::vector<int64_t> burst_starts(const std::vector<int16_t>& sound) {
    std::vector<int64_t> starts;
    int64_t silent = 1000;
    for (size_t i = 0; i < sound.size() / 2; ++i) {
        if (sound[2 * i] == 0 && sound[2 * i + 1] == 0) {
            ++silent;
            continue;
        }
        if (silent >= 1000) starts.push_back(static_cast<int64_t>(i));
        silent = 0;
    }
    return starts;
}

bool all_white(const Picture& picture) {
    return !picture.rgb.empty() &&
           std::all_of(picture.rgb.begin(), picture.rgb.end(), [](uint8_t v) { return v == 255; });
}

}  // namespace

TEST_F(CaptureAssets, FlashesComeWithTheirRowsSound) {
    // The default assets with the flash module in place of the song.
    const fs::path assets = folder_ / "assets";
    fs::create_directory(assets);
    for (const auto& entry : fs::directory_iterator(GREYTIDE_ASSET_DIR)) {
        if (entry.path().filename() != "vyssa.xm")
            fs::create_symlink(entry.path(), assets / entry.path().filename());
    }
    ASSERT_TRUE(write_xm_file(flash_module(), (assets / "vyssa.xm").string()).ok());

    const ToolRun run = run_capture(folder_, "rec --to 7 --dir assets");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int64_t> starts = burst_starts(read_wav(folder_ / "rec" / "audio.wav"));
    std::vector<int64_t> flashes;
    const auto files = picture_files(folder_ / "rec");
    for (size_t n = 0; n < files.size(); ++n) {
        if (all_white(read_picture(files[n]))) flashes.push_back(static_cast<int64_t>(n));
    }
    ASSERT_EQ(starts.size(), std::size(FLASH_ROWS));
    ASSERT_EQ(flashes.size(), std::size(FLASH_ROWS));
    for (size_t k = 0; k < starts.size(); ++k) {
        // The presentation starts the song before its first frame, at tick 0: each burst sounds
        // from its row's first sample (the mixer ramps a new note up from silence, so the first
        // sample may still be 0).
        const int64_t row_sample = FLASH_ROWS[k] * ROW_SAMPLES;
        EXPECT_NEAR(starts[k], row_sample, 1) << "row " << FLASH_ROWS[k];
        // The flash is in the frame of the first retrace at or after that sample, or the next.
        const int64_t due =
            (row_sample * TICKS_PER_SAMPLE + TICKS_PER_RETRACE - 1) / TICKS_PER_RETRACE - 1;
        EXPECT_GE(flashes[k], due) << "row " << FLASH_ROWS[k];
        EXPECT_LE(flashes[k], due + 1) << "row " << FLASH_ROWS[k];
    }
}

// A recording at 60 frames a second from the show's 70.086: each picture of `blend` is the mix of
// the show's frames that its sixtieth of a second overlaps, in proportion to the overlap, and
// each of `nearest` is the show's frame under its middle. The sound is the same as at 70.086.
TEST_F(CaptureAssets, SixtyFramesASecondArePacedFromTheShowsFrames) {
    // Two seconds of the tube scene's fly-ins: every frame differs from the one before.
    const std::string range = " --from 100 --to 102" + assets();
    ASSERT_EQ(run_capture(folder_, "show" + range).status, 0);
    ASSERT_EQ(run_capture(folder_, "blend --fps 60" + range).status, 0);
    ASSERT_EQ(run_capture(folder_, "nearest --fps 60 --pacing nearest" + range).status, 0);
    std::vector<Picture> show;
    for (const fs::path& file : picture_files(folder_ / "show")) show.push_back(read_picture(file));
    ASSERT_EQ(static_cast<int64_t>(show.size()), frames_between(100, 102));
    const Ticks origin = first_frame_from(100 * TICKS_PER_SECOND) * TICKS_PER_RETRACE;
    const Ticks sixtieth = TICKS_PER_SECOND / 60;  // a whole number of ticks
    const size_t expected_pictures =
        static_cast<size_t>(show.size() * TICKS_PER_RETRACE / sixtieth);

    const auto blend = picture_files(folder_ / "blend");
    ASSERT_EQ(blend.size(), expected_pictures);
    int mixed_pictures = 0;  // pictures that are none of the show's frames
    for (size_t k = 0; k < blend.size(); ++k) {
        const Ticks start = origin + static_cast<Ticks>(k) * sixtieth;
        const Ticks end = start + sixtieth;
        std::vector<double> expected(320 * 200 * 3, 0.0);
        for (int64_t n = start / TICKS_PER_RETRACE; n * TICKS_PER_RETRACE < end; ++n) {
            const Ticks from = std::max(start, n * TICKS_PER_RETRACE);
            const Ticks to = std::min(end, (n + 1) * TICKS_PER_RETRACE);
            const double share = static_cast<double>(to - from) / sixtieth;
            const Picture& frame = show.at(n - origin / TICKS_PER_RETRACE);
            for (size_t i = 0; i < expected.size(); ++i) expected[i] += share * frame.rgb[i];
        }
        const Picture picture = read_picture(blend[k]);
        ASSERT_EQ(picture.rgb.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_LE(std::abs(picture.rgb[i] - expected[i]), 1.0)
                << "picture " << k << ", byte " << i;
        }
        mixed_pictures += std::none_of(show.begin(), show.end(), [&](const Picture& frame) {
            return frame.rgb == picture.rgb;
        });
    }
    EXPECT_GT(mixed_pictures, static_cast<int>(blend.size()) / 2);

    const auto nearest = picture_files(folder_ / "nearest");
    ASSERT_EQ(nearest.size(), expected_pictures);
    for (size_t k = 0; k < nearest.size(); ++k) {
        const Ticks middle = origin + static_cast<Ticks>(k) * sixtieth + sixtieth / 2;
        const Picture& frame = show.at(middle / TICKS_PER_RETRACE - origin / TICKS_PER_RETRACE);
        ASSERT_TRUE(read_picture(nearest[k]).rgb == frame.rgb) << "picture " << k;
    }
    const std::string sound = read_text(folder_ / "show" / "audio.wav");
    EXPECT_EQ(read_text(folder_ / "blend" / "audio.wav"), sound);
    EXPECT_EQ(read_text(folder_ / "nearest" / "audio.wav"), sound);
}

TEST_F(CaptureCommand, FrameRatesAndPacingsAreChecked) {
    for (const char* arguments :
         {"--fps 0", "--fps 1001", "--fps 60/0", "--fps 1/2", "--fps 60.5", "--fps x", "--fps 60/",
          "--fps 2000000/2", "--pacing exact --fps 30", "--pacing Blend"}) {
        const ToolRun run = run_capture(folder_, std::string("rec ") + arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("bad value for --"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(folder_ / "rec")) << arguments;
    }
}

namespace {

// Tests that need ffmpeg and ffprobe as well as the assets.
class CaptureFfmpeg : public CaptureAssets {
  protected:
    void SetUp() override {
        CaptureAssets::SetUp();
        ASSERT_TRUE(have_ffmpeg()) << "ffmpeg and ffprobe are not installed (./setup.sh test "
                                      "installs them)";
    }
    // One ffprobe entry ("stream=nb_frames") of stream `stream` ("v:0", "a:0").
    std::string probe(const fs::path& file, const std::string& stream, const std::string& entry) {
        std::string value =
            output_of("ffprobe -v error -count_frames -select_streams " + stream +
                      " -show_entries " + entry + " -of csv=p=0 '" + file.string() + "'");
        while (!value.empty() && (value.back() == '\n' || value.back() == ',')) value.pop_back();
        return value;
    }
};

}  // namespace

TEST_F(CaptureFfmpeg, Mp4PlaysAtTheRefreshRate) {
    const ToolRun run = run_capture(folder_, "rec.mp4 --to 3 --scale 2" + assets());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const fs::path file = folder_ / "rec.mp4";
    const int64_t frames = frames_between(0, 3);
    EXPECT_EQ(probe(file, "v:0", "stream=codec_name,width,height"), "h264,640,400");
    // 25175000 / 359200 in lowest terms.
    EXPECT_EQ(probe(file, "v:0", "stream=r_frame_rate"), "125875/1796");
    EXPECT_EQ(probe(file, "v:0", "stream=nb_read_frames"), std::to_string(frames));
    const double frame_seconds = 1796.0 / 125875;
    const double video = std::stod(probe(file, "v:0", "stream=duration"));
    EXPECT_NEAR(video, frames * frame_seconds, 1e-3);
    EXPECT_EQ(probe(file, "a:0", "stream=codec_name,sample_rate,channels"), "aac,44100,2");
    EXPECT_NEAR(std::stod(probe(file, "a:0", "stream=duration")), video, frame_seconds);
}

// The whole show for a video service: 60 pictures a second, sound as long as at 70.086 (the
// sound of every whole frame of the show) to within one picture.
TEST_F(CaptureFfmpeg, AWholeShowAtSixtyFramesASecondPlaysAtSixty) {
    const ToolRun run = run_capture(folder_, "show.mp4 --fps 60" + assets());
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = folder_ / "show.mp4";
    const int64_t show_frames = 14495;  // the whole show, as the golden frame list has it
    const int64_t pictures = show_frames * TICKS_PER_RETRACE / (TICKS_PER_SECOND / 60);
    EXPECT_EQ(probe(file, "v:0", "stream=r_frame_rate,nb_read_frames"),
              "60/1," + std::to_string(pictures));
    const double sound_today = static_cast<double>(frame_sample(show_frames)) / 44100;
    const double sound = std::stod(probe(file, "a:0", "stream=duration"));
    EXPECT_NEAR(sound, sound_today, 1.0 / 60);
    EXPECT_NEAR(std::stod(probe(file, "v:0", "stream=duration")), sound, 1.0 / 60);
}

TEST_F(CaptureFfmpeg, FilesCarryTheScreensPixelShape) {
    // Square pixels scaled or not are 5:6 on the screen; --aspect has made them 5x6 blocks.
    struct Case {
        const char* arguments;
        const char* file;
        const char* shape;  // sample aspect ratio, display aspect ratio
    };
    const Case cases[] = {{"rec.mp4 --to 0.1", "rec.mp4", "5:6,4:3"},
                          {"rec.mkv --to 0.1 --scale 3", "rec.mkv", "5:6,4:3"},
                          {"big.mp4 --to 0.1 --aspect", "big.mp4", "1:1,4:3"}};
    for (const Case& c : cases) {
        ASSERT_EQ(run_capture(folder_, c.arguments + assets()).status, 0) << c.arguments;
        EXPECT_EQ(probe(folder_ / c.file, "v:0", "stream=sample_aspect_ratio,display_aspect_ratio"),
                  c.shape)
            << c.arguments;
    }
}

TEST_F(CaptureFfmpeg, TheManualsFolderToVideoCommandMakesA420File) {
    // The manual's command, as it stands there, on a short recording of its own.
    std::ifstream manual(fs::path(GREYTIDE_SOURCE_DIR) / "docs" / "manual.md");
    std::string command;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind("cd /tmp/frames && ffmpeg ", 0) == 0) command = line;
    }
    ASSERT_FALSE(command.empty()) << "the manual has no folder-to-video command";
    ASSERT_EQ(run_capture(folder_, "frames --to 0.5" + assets()).status, 0);
    // The test's folder lies under /tmp itself: search on after each replacement.
    const std::string here = folder_.string() + "/";
    for (size_t at = 0; (at = command.find("/tmp/", at)) != std::string::npos; at += here.size())
        command.replace(at, 5, here);
    ASSERT_EQ(run_command(command + " -v error -nostdin").status, 0) << command;
    EXPECT_EQ(probe(folder_ / "frames.mp4", "v:0",
                    "stream=pix_fmt,sample_aspect_ratio,display_aspect_ratio,nb_read_frames"),
              // ffprobe prints the fields in its own order, not the order asked.
              "5:6,4:3,yuv420p," + std::to_string(frames_between(0, 0.5)));
}

TEST_F(CaptureFfmpeg, LosslessFileHoldsExactlyThePicturesAndSound) {
    ASSERT_EQ(run_capture(folder_, "rec.mkv --from 1 --to 3" + assets()).status, 0);
    ASSERT_EQ(run_capture(folder_, "rec --from 1 --to 3" + assets()).status, 0);
    const std::string pictures = output_of("ffmpeg -v error -i '" + (folder_ / "rec.mkv").string() +
                                           "' -map 0:v -f rawvideo -pix_fmt rgb24 -");
    std::string expected;
    for (const fs::path& file : picture_files(folder_ / "rec")) {
        const Picture picture = read_picture(file);
        expected.append(picture.rgb.begin(), picture.rgb.end());
    }
    ASSERT_EQ(expected.size(), static_cast<size_t>(frames_between(1, 3)) * 320 * 200 * 3);
    EXPECT_TRUE(pictures == expected) << pictures.size() << " bytes of pictures";
    const std::string sound = output_of("ffmpeg -v error -i '" + (folder_ / "rec.mkv").string() +
                                        "' -map 0:a -f s16le -");
    EXPECT_TRUE(sound == read_text(folder_ / "rec" / "audio.wav").substr(44))
        << sound.size() << " bytes of sound";
}

// The pictures of the folder format, one after the other, as one string of RGB.
std::string folder_pictures(const fs::path& folder) {
    std::string rgb;
    for (const fs::path& file : picture_files(folder)) {
        const Picture picture = read_picture(file);
        rgb.append(picture.rgb.begin(), picture.rgb.end());
    }
    return rgb;
}

TEST_F(CaptureFfmpeg, Mp4PicturesAreTheShowsFrames) {
    ASSERT_EQ(run_capture(folder_, "rec.mp4 --from 1 --to 3" + assets()).status, 0);
    ASSERT_EQ(run_capture(folder_, "rec --from 1 --to 3" + assets()).status, 0);
    const std::string decoded = output_of("ffmpeg -v error -i '" + (folder_ / "rec.mp4").string() +
                                          "' -f rawvideo -pix_fmt rgb24 -");
    const std::string shown = folder_pictures(folder_ / "rec");
    ASSERT_EQ(decoded.size(), shown.size());
    double squares = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const double d = static_cast<uint8_t>(decoded[i]) - static_cast<uint8_t>(shown[i]);
        squares += d * d;
    }
    const double psnr =
        10 * std::log10(255.0 * 255.0 * static_cast<double>(shown.size()) / squares);
    // These frames come back at about 41 dB (4:2:0 shares one colour among four pixels, and
    // the screen's colours change from pixel to pixel). Pictures handed over in another layout
    // than the one ffmpeg is told come back far lower: with U and V swapped, at 22 dB.
    EXPECT_GT(psnr, 35.0);
}

TEST_F(CaptureFfmpeg, Mp4LumaIsWhatFfmpegsOwnConversionMakes) {
    // ffmpeg stands in by a script that keeps the pictures it is handed beside the file it is
    // to write (its last argument; it runs in the assets' folder).
    write_script(folder_ / "keeping-ffmpeg",
                 "#!/bin/sh\nfor last; do :; done\ncat <&3 >\"${last%/*}/pictures.yuv\" &\n"
                 "cat <&4 >/dev/null\nwait\n: >\"$last\"\n");
    ASSERT_EQ(
        run_capture(folder_, "rec.mp4 --from 1 --to 3 --ffmpeg ./keeping-ffmpeg" + assets()).status,
        0);
    ASSERT_EQ(run_capture(folder_, "rec --from 1 --to 3" + assets()).status, 0);
    const std::string handed = read_text(folder_ / "pictures.yuv");
    const std::string converted =
        output_of("ffmpeg -v error -framerate 70 -i '" + (folder_ / "rec").string() +
                  "/frame-%06d.png' -f rawvideo -pix_fmt yuv420p -");
    const size_t frame = 320 * 200 * 3 / 2;
    const size_t luma = 320 * 200;
    ASSERT_EQ(handed.size(), static_cast<size_t>(frames_between(1, 3)) * frame);
    ASSERT_EQ(converted.size(), handed.size());
    size_t luma_differences = 0, chroma_same = 0, chroma_far = 0;
    for (size_t i = 0; i < handed.size(); ++i) {
        const int d = static_cast<uint8_t>(handed[i]) - static_cast<uint8_t>(converted[i]);
        if (i % frame < luma) {
            luma_differences += d != 0;
        } else {
            chroma_same += d == 0;
            chroma_far += std::abs(d) > 16;
        }
    }
    EXPECT_EQ(luma_differences, 0u);
    // ffmpeg's chroma also reaches into the blocks above and below (its vertical filter): most
    // samples are the same, the rest a little apart, most at sharp colour edges.
    const size_t chroma = handed.size() / frame * (frame - luma);
    EXPECT_GT(chroma_same, chroma * 8 / 10);
    EXPECT_EQ(chroma_far, 0u);
}

TEST_F(CaptureFfmpeg, FfmpegEndingHalfWayIsReported) {
    // Takes a few pictures, then gives up as an encoder does when the disk is full.
    write_script(folder_ / "ffmpeg",
                 "#!/bin/sh\nhead -c 1000000 <&3 >/dev/null\necho 'No space left on device' "
                 ">&2\nexit 1\n");
    const ToolRun run = run_capture(folder_, "rec.mp4 --to 20 --ffmpeg ./ffmpeg" + assets());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "greytide-capture: ffmpeg failed: No space left on device; " +
                           (folder_ / "rec.mp4").string() + " removed\n");
    EXPECT_FALSE(fs::exists(folder_ / "rec.mp4"));
}

TEST_F(CaptureFfmpeg, LargePicturesKeepFlowing) {
    // A 1600x1200 picture is larger than the pipe: while ffmpeg starts it waits for the sound
    // of several pictures, which the command must make without blocking on the pictures.
    const ToolRun run = run_capture(folder_, "big.mp4 --to 0.5 --aspect" + assets());
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = folder_ / "big.mp4";
    EXPECT_EQ(probe(file, "v:0", "stream=width,height,nb_read_frames"),
              "1600,1200," + std::to_string(frames_between(0, 0.5)));
}
