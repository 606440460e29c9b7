// Where a recording goes, picture by picture and sound as it comes:
//   mp4  H.264 video and AAC sound in an MP4 file, through ffmpeg
//   mkv  lossless: PNG pictures and FLAC sound in a Matroska file, through ffmpeg
//   png  a folder of PNG pictures (frame-000000.png, ...) and the sound as audio.wav
// Pictures come in at the screen's 320x200 and go out enlarged by the scale. Sound is 44100 Hz
// 16-bit stereo. The picture rate is the VGA refresh, 25175000 / (800 * 449) = 70.086 Hz, unless
// the recording is paced to another (tools/recording/capture_pacing.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/screen.h"
#include "tools/formats/file_writer.h"
#include "tools/formats/frame_folder.h"
#include "tools/recording/capture_png_writers.h"
#include "tools/recording/capture_queue.h"
#include "tools/recording/video_encoder.h"
#include "tools/recording/video_picture.h"
#include "tools/recording/wav_file.h"

enum class CaptureFormat { mp4, mkv, png };

// The format a path asks for: names ending in .mp4 or .mkv (any case) are those files; a name
// whose last part has no extension, or that ends in "/", is a folder of PNG pictures and a WAV
// file. Nothing for any other extension (WRITTEN_FORMATS says what is written).
std::optional<CaptureFormat> format_of_path(const std::string& path);
constexpr const char* WRITTEN_FORMATS =
    "the names written are OUT.mp4, OUT.mkv, or a folder (a name without an extension)";
bool format_needs_ffmpeg(CaptureFormat format);

// The folder format's file names.
constexpr const char* WAV_NAME = "audio.wav";

struct CaptureTarget {
    std::string path;
    CaptureFormat format = CaptureFormat::png;
    PictureScale scale;
    std::string ffmpeg;  // the program, found (mp4, mkv)
    // Pictures a second, for ffmpeg: "N/D", exact; the show's own unless paced to another.
    std::string frame_rate = std::to_string(platform::PIXEL_CLOCK_HZ) + "/" +
                             std::to_string(platform::PIXEL_CLOCKS_PER_RETRACE);
};

// ffmpeg reads its sound in packets of this many stereo frames, and while it starts it waits
// for a whole one before it takes a second picture: the pictures made meanwhile must be able
// to wait for it, or the recorder and ffmpeg wait on each other.
constexpr int64_t FFMPEG_SOUND_PACKET = 4096;
// The pictures made in the time of two such packets at the target's rate (at least 2): 14 at
// the show's rate, 186 at 1000 a second.
size_t pictures_for_sound_packets(const CaptureTarget& target);
// At most this many bytes of pictures wait for ffmpeg: a rate and a picture size that would
// need more are refused.
constexpr size_t MAX_BYTES_WAITING = 512u << 20;

class CaptureOutput {
  public:
    // Makes the file or folder (starting ffmpeg for the file formats); fails with one line
    // when it cannot.
    [[nodiscard]] Result<> open(const CaptureTarget& target);
    // The next picture: 320x200 RGB. False with error() when it cannot be written.
    bool add_picture(const uint8_t* rgb);
    // The next picture: the screen as it stands (platform::screen_to_rgb's picture). An MP4
    // file of the screen's size takes it as 4:2:0 straight from the display.
    bool add_screen(const platform::DisplayState& screen);
    // The next `count` stereo frames of sound; nullptr: that many frames of silence.
    bool add_sound(const int16_t* frames, int64_t count);
    // Finishes the file or folder; fails with one line. A file is written beside its
    // name and put in its place only when ffmpeg has finished it: one that failed is removed,
    // and a file of that name from before stays as it was (the line says which); a folder keeps the
    // frames before the first that failed and a WAV file whose header is true to the sound it
    // holds.
    [[nodiscard]] Result<> finish();
    // Finishes and removes what open() made, for a recording that holds nothing (a file of
    // the name from before stays).
    void discard();

    int width() const;
    int height() const;
    // Why add_picture, add_screen or add_sound failed (empty when none did).
    const std::string& error() const { return error_; }

  private:
    // The work of add_picture, add_screen and add_sound: on the caller's thread, or on the
    // queue's for the file formats.
    bool picture_now(const uint8_t* rgb);
    bool screen_now(const platform::DisplayState& screen);
    bool sound_now(const int16_t* frames, int64_t count);
    // A picture of width() x height() in the form the output takes (4:2:0 for an MP4 file,
    // else RGB), `bytes` long.
    bool write_picture(const uint8_t* picture, size_t bytes);

    CaptureTarget target_;
    std::unique_ptr<VideoEncoder> encoder_;
    FileReplacement encoded_;  // the MP4 or MKV file ffmpeg writes, put in place when finished
    std::unique_ptr<PngWriters> png_writers_;
    WavFile wav_;
    std::unique_ptr<uint8_t[]> enlarged_;
    std::unique_ptr<uint8_t[]> yuv_;  // an MP4 file's picture, yuv420_bytes(width(), height())
    std::unique_ptr<uint8_t[]> rgb_;  // the screen as RGB, for the outputs that take RGB
    // The file formats convert and write on a second thread: the show's thread only copies.
    // Until finish(), the members above are that thread's alone, and error_ is read only after
    // the queue has told of a failure.
    std::unique_ptr<CaptureQueue> queue_;
    int64_t pictures_ = 0;
    std::string error_;
};
