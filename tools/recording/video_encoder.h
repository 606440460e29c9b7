// The ffmpeg command as a video encoder. Pictures and sound go in through two pipes at once
// (pictures on file descriptor 3, sound on 4, named "pipe:3" and "pipe:4" on its command line),
// so a recording is encoded while it is made, in one pass, with no temporary files.
//
// ffmpeg reads its inputs in its own order: while it starts, it reads a whole packet of sound
// (4096 samples, six and a half frames' worth) before it takes a second picture. So writing
// never waits on one pipe alone: what a pipe cannot take yet waits here, and the program runs
// on to make the sound that ffmpeg wants. Only when many pictures wait does a write wait,
// for room in either pipe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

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

    // Starts `program` with `arguments` (after its name); fails (failed) when it cannot start.
    // A picture write waits while more than `pictures_waiting` bytes wait.
    [[nodiscard]] Result<> start(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 size_t pictures_waiting);
    // Hand bytes to the pictures' or the sound's pipe; false once ffmpeg takes no more (it has
    // ended: finish() tells why).
    bool write_pictures(const uint8_t* data, size_t size);
    bool write_sound(const uint8_t* data, size_t size);
    // Ends both inputs and waits for ffmpeg; fails (failed) with ffmpeg's own message, on one
    // line, when it failed.
    [[nodiscard]] Result<> finish();

  private:
    // One input of ffmpeg: our end of its pipe and the bytes that wait for room in it.
    struct Pipe {
        int fd = -1;
        std::vector<uint8_t> waiting;  // from `done` on
        size_t done = 0;
        size_t left() const { return waiting.size() - done; }
    };
    // Writes `size` bytes to `fd` until it is full, counting them in `written`; false when the
    // pipe is broken.
    bool write_what_fits(int fd, const uint8_t* data, size_t size, size_t& written);
    // Writes what waits until the pipe is full; false when the pipe is broken.
    bool flush(Pipe& pipe);
    // Hands `size` bytes to the pipe: straight into it when nothing waits, and what it cannot
    // take yet goes to wait (only that is copied). False when the pipe is broken.
    bool put(Pipe& pipe, const uint8_t* data, size_t size);
    // Writes both pipes, then sleeps until either has room for what waits; false when a pipe
    // broke or ffmpeg took nothing for a long while.
    bool write_some();
    void close_pipes();
    // Whether ffmpeg has written anything on its standard error.
    bool has_said_something() const;

    pid_t pid_ = -1;
    Pipe pictures_;
    Pipe sound_;
    size_t pictures_waiting_ = 0;
    int messages_fd_ = -1;  // an unlinked temporary file that takes ffmpeg's standard error
    bool broken_ = false;   // a pipe broke or stalled: ffmpeg takes nothing more
    bool stalled_ = false;  // ffmpeg stopped reading without ending
    int waited_ms_ = 0;     // how long the pipes have been full, without a byte taken
};
