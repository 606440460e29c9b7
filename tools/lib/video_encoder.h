// The ffmpeg command as a video encoder. Pictures and sound go in through two pipes at once
// (pictures on file descriptor 3, sound on 4, named "pipe:3" and "pipe:4" on its command line),
// so a recording is encoded while it is made, in one pass, with no temporary files.
//
// ffmpeg reads its inputs in time order: it may want sound while the program is writing a
// picture, or the other way round. So neither pipe is ever waited on alone: the sound is
// buffered here and written whenever its pipe has room, also while a picture waits for room.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the program `name` is: `name` itself when it holds a slash, else the first executable
// of that name on PATH; "" when there is none.
std::string find_program(const std::string& name);

class VideoEncoder {
  public:
    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    // Ends a process that is still running (a recording given up half-way).
    ~VideoEncoder();

    // Starts `program` with `arguments` (after its name); false with `error` when it cannot
    // start.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& error);
    // Hand bytes to the pictures' or the sound's pipe; false once ffmpeg takes no more (it has
    // ended: finish() tells why).
    bool write_pictures(const uint8_t* data, size_t size);
    bool write_sound(const uint8_t* data, size_t size);
    // Ends both inputs and waits for ffmpeg; false with `error` (ffmpeg's own message, on one
    // line) when it failed.
    bool finish(std::string& error);

  private:
    // Writes buffered sound until the pipe is full; false when the pipe is broken.
    bool flush_sound();
    void close_pipes();

    pid_t pid_ = -1;
    int pictures_fd_ = -1;
    int sound_fd_ = -1;
    int messages_fd_ = -1;        // an unlinked temporary file that takes ffmpeg's standard error
    std::vector<uint8_t> sound_;  // sound not yet written, from sound_done_ on
    size_t sound_done_ = 0;
    bool broken_ = false;   // a pipe broke or stalled: ffmpeg takes nothing more
    bool stalled_ = false;  // ffmpeg stopped reading without ending
};
