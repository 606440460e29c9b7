#include "tools/recording/capture_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/screen.h"
#include "tools/formats/frame_folder.h"

namespace {

constexpr int SOUND_CHANNELS = 2;
constexpr int64_t SILENCE_FRAMES = 4096;
// Pictures that may wait for ffmpeg beyond those of its sound packets: 16 at most ...
constexpr size_t PICTURES_WAITING = 16;
// ... and large pictures no more than this many bytes of them.
constexpr size_t BYTES_WAITING = 128u << 20;

bool ends_with(std::string text, const char* ending) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// ffmpeg's command line: raw pictures from descriptor 3 (4:2:0 for an MP4 file, which is what
// it encodes; RGB for the lossless file) and raw sound from descriptor 4.
std::vector<std::string> ffmpeg_arguments(const CaptureTarget& target, int width, int height) {
    // Both inputs are described in full, so ffmpeg need not look ahead into them before it
    // starts: looking seconds ahead into one pipe while the other fills would stall both
    // programs. A deep input queue lets sound and pictures arrive side by side.
    const std::vector<std::string> input = {"-probesize",         "32", "-analyzeduration", "0",
                                            "-thread_queue_size", "64"};
    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    a.insert(a.end(), input.begin(), input.end());
    const char* pictures = target.format == CaptureFormat::mp4 ? "yuv420p" : "rgb24";
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", pictures, "-video_size",
                       std::to_string(width) + "x" + std::to_string(height), "-framerate",
                       target.frame_rate, "-i", "pipe:3"});
    a.insert(a.end(), input.begin(), input.end());
    a.insert(a.end(), {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:4", "-map", "0:v",
                       "-map", "1:a"});
    // The screen's 320x200 filled a 4:3 tube, so its pixels were 5 wide to 6 high; a picture
    // scaled by (x, y) has pixels of 5y:6x, which players read from the file to show it 4:3.
    a.insert(a.end(), {"-vf", "setsar=" + std::to_string(5 * target.scale.y_factor) + "/" +
                                  std::to_string(6 * target.scale.x_factor)});
    if (target.format == CaptureFormat::mp4) {
        // 4:2:0 is what every player takes; a high quality keeps the sharp edges clean. The
        // fast settings keep encoding well ahead of real time on two cores: the superfast preset
        // costs half of veryfast for a file a tenth larger, CAVLC in place of CABAC takes
        // another eighth off the whole recording for a file a tenth larger again, and the fast
        // AAC coder costs half the default.
        a.insert(a.end(), {"-c:v",    "libx264",   "-preset",    "superfast", "-x264-params",
                           "cabac=0", "-crf",      "18",         "-pix_fmt",  "yuv420p",
                           "-c:a",    "aac",       "-aac_coder", "fast",      "-b:a",
                           "192k",    "-movflags", "+faststart", "-f",        "mp4"});
    } else {
        // PNG pictures at the fastest level: on these frames two and a half times as fast as
        // FFV1, and smaller.
        a.insert(a.end(),
                 {"-c:v", "png", "-compression_level", "1", "-c:a", "flac", "-f", "matroska"});
    }
    a.push_back(target.path);
    return a;
}

}  // namespace

std::optional<CaptureFormat> format_of_path(const std::string& path) {
    if (ends_with(path, ".mp4")) return CaptureFormat::mp4;
    if (ends_with(path, ".mkv")) return CaptureFormat::mkv;
    if (!path.empty() && path.back() == '/') return CaptureFormat::png;
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    // ".frames", "." and ".." have no extension; "x.avi" and "x." have one.
    if (dot == std::string::npos || dot == 0 || last == "..") return CaptureFormat::png;
    return std::nullopt;
}

size_t pictures_for_sound_packets(const CaptureTarget& target) {
    long long frames = 0, seconds = 1;
    if (std::sscanf(target.frame_rate.c_str(), "%lld/%lld", &frames, &seconds) != 2 ||
        frames <= 0 || seconds <= 0) {
        return 2;
    }
    const long long made =
        (2 * FFMPEG_SOUND_PACKET * frames + seconds * 44100 - 1) / (seconds * 44100);
    return static_cast<size_t>(std::max(2LL, made));
}

bool format_needs_ffmpeg(CaptureFormat format) {
    return format != CaptureFormat::png;
}

int CaptureOutput::width() const {
    return platform::DISPLAY_WIDTH * target_.scale.x_factor;
}

int CaptureOutput::height() const {
    return platform::DISPLAY_HEIGHT * target_.scale.y_factor;
}

Result<> CaptureOutput::open(const CaptureTarget& target) {
    target_ = target;
    const size_t rgb_bytes = static_cast<size_t>(width()) * height() * 3;
    enlarged_ = std::make_unique<uint8_t[]>(rgb_bytes);
    rgb_ = std::make_unique<uint8_t[]>(platform::SCREEN_RGB_BYTES);
    if (target.format == CaptureFormat::png) {
        TRY(make_frame_folder(target.path));
        TRY(open_wav(wav_, target.path + "/" + WAV_NAME));
        png_writers_ = std::make_unique<PngWriters>(target.path, rgb_bytes);
        return {};
    }
    size_t picture_bytes = rgb_bytes;
    if (target.format == CaptureFormat::mp4) {
        picture_bytes = yuv420_bytes(width(), height());
        yuv_ = std::make_unique<uint8_t[]>(picture_bytes);
    }
    // Made here, so that an unwritable name is told plainly before anything runs. ffmpeg
    // writes the new file beside the name (its format is given, not read from the name).
    TRY(encoded_.open(target.path));
    CaptureTarget written = target;
    written.path = encoded_.written_path();
    encoder_ = std::make_unique<VideoEncoder>();
    const size_t waiting = std::max(picture_bytes * pictures_for_sound_packets(target),
                                    std::min(PICTURES_WAITING * picture_bytes, BYTES_WAITING));
    const Result<> started =
        encoder_->start(target.ffmpeg, ffmpeg_arguments(written, width(), height()), waiting);
    if (!started.ok()) {
        encoder_.reset();
        encoded_.abandon();
        return started;
    }
    queue_ = std::make_unique<CaptureQueue>([this](const CaptureItem& item) {
        switch (item.kind) {
            case CaptureItem::Kind::screen:
                return screen_now({item.mode, item.dac.data(), item.bytes.data()});
            case CaptureItem::Kind::picture:
                return picture_now(item.bytes.data());
            case CaptureItem::Kind::sound:
                return sound_now(reinterpret_cast<const int16_t*>(item.bytes.data()),
                                 item.sound_frames);
        }
        return false;
    });
    return {};
}

void CaptureOutput::discard() {
    // What is discarded may have failed: nothing of it is kept either way.
    if (target_.format != CaptureFormat::png) {
        if (queue_) static_cast<void>(queue_->finish());
        queue_.reset();
        if (encoder_) static_cast<void>(encoder_->finish());
        encoder_.reset();
        encoded_.abandon();
        return;
    }
    static_cast<void>(finish());
    std::error_code code;
    // The folder was new or empty: what this run put there goes.
    for (const auto& entry : std::filesystem::directory_iterator(target_.path, code))
        std::filesystem::remove(entry.path(), code);
    std::filesystem::remove(target_.path, code);
}

bool CaptureOutput::add_picture(const uint8_t* rgb) {
    return queue_ ? queue_->push_picture(rgb) : picture_now(rgb);
}

bool CaptureOutput::add_screen(const platform::DisplayState& screen) {
    return queue_ ? queue_->push_screen(screen) : screen_now(screen);
}

bool CaptureOutput::picture_now(const uint8_t* rgb) {
    const uint8_t* picture = rgb;
    if (target_.scale.x_factor != 1 || target_.scale.y_factor != 1) {
        enlarge_picture(rgb, platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT, target_.scale,
                        enlarged_.get());
        picture = enlarged_.get();
    }
    if (yuv_) {
        rgb_to_yuv420(picture, width(), height(), yuv_.get());
        return write_picture(yuv_.get(), yuv420_bytes(width(), height()));
    }
    return write_picture(picture, static_cast<size_t>(width()) * height() * 3);
}

bool CaptureOutput::screen_now(const platform::DisplayState& screen) {
    if (yuv_ && width() == platform::DISPLAY_WIDTH && height() == platform::DISPLAY_HEIGHT) {
        screen_to_yuv420(screen, yuv_.get());
        return write_picture(yuv_.get(), yuv420_bytes(width(), height()));
    }
    platform::screen_to_rgb(screen, rgb_.get());
    return picture_now(rgb_.get());
}

bool CaptureOutput::write_picture(const uint8_t* picture, size_t bytes) {
    if (encoder_) {
        if (!encoder_->write_pictures(picture, bytes)) {
            error_ = "ffmpeg stopped taking pictures";
            return false;
        }
    } else {
        if (!png_writers_->add(pictures_, picture, width(), height())) {
            error_ = png_writers_->finish().text();
            return false;
        }
    }
    ++pictures_;
    return true;
}

bool CaptureOutput::sound_now(const int16_t* frames, int64_t count) {
    if (encoder_) {
        // Raw sound for ffmpeg is little-endian, as this machine's samples are.
        const size_t bytes = static_cast<size_t>(count) * SOUND_CHANNELS * sizeof(int16_t);
        if (!encoder_->write_sound(reinterpret_cast<const uint8_t*>(frames), bytes)) {
            error_ = "ffmpeg stopped taking sound";
            return false;
        }
        return true;
    }
    write_wav(wav_, frames, static_cast<int>(count));
    if (wav_.failed) {
        error_ = "cannot write " + target_.path + "/" + WAV_NAME + ": " + std::strerror(errno) +
                 "; the sound and the pictures before the fault are complete";
        return false;
    }
    return true;
}

bool CaptureOutput::add_sound(const int16_t* frames, int64_t count) {
    static const int16_t silence[SILENCE_FRAMES * SOUND_CHANNELS] = {};
    while (count > 0) {
        const int64_t n = frames != nullptr ? count : std::min(count, SILENCE_FRAMES);
        const int16_t* piece = frames != nullptr ? frames : silence;
        if (!(queue_ ? queue_->push_sound(piece, n) : sound_now(piece, n))) return false;
        count -= n;
    }
    return true;
}

Result<> CaptureOutput::finish() {
    // What the queue holds is written first (or, after a failure, left: error_ tells it).
    if (queue_) static_cast<void>(queue_->finish());
    queue_.reset();
    if (encoder_) {
        const Result<> finished = encoder_->finish();
        encoder_.reset();
        // ffmpeg's own message says more than "stopped taking pictures". What it left is cut
        // short, and an MP4 cut short does not play: it goes, and a file from before stays.
        if (!finished.ok()) {
            encoded_.abandon();
            return {finished.fault(), finished.text() + "; " + target_.path +
                                          (encoded_.replacing() ? " left as it was" : " removed")};
        }
        TRY(encoded_.finish());
    } else if (png_writers_) {
        const Result<> pictures_written = png_writers_->finish();
        png_writers_.reset();
        // The header tells the sound that reached the file, even after a failed write.
        const FileResult sound_closed = close_wav(wav_);
        TRY(pictures_written);
        if (error_.empty()) TRY(sound_closed);
    }
    if (!error_.empty()) return {FileFault::cannot_write, error_};
    return {};
}
