#include "tools/recording/wav_file.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/byte_order.h"

namespace {

constexpr uint32_t RATE = 44100;
constexpr uint32_t CHANNELS = 2;
constexpr uint32_t BYTES_PER_FRAME = CHANNELS * 2;
constexpr uint32_t HEADER_BYTES = 44;

// The RIFF header for `data_bytes` bytes of frames; sizes past 4 GB are cut to the maximum.
void make_header(uint8_t* h, uint64_t data_bytes) {
    const uint32_t data =
        data_bytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(data_bytes);
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);  // fmt chunk size
    put_le16(h + 20, 1);   // PCM
    put_le16(h + 22, CHANNELS);
    put_le32(h + 24, RATE);
    put_le32(h + 28, RATE * BYTES_PER_FRAME);
    put_le16(h + 32, BYTES_PER_FRAME);
    put_le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data);
}

// The writers' failure text for the file, with the system's reason as errno stands.
FileResult cannot_write(const std::string& path) {
    return {FileFault::cannot_write, "cannot write " + path + ": " + std::strerror(errno)};
}

}  // namespace

FileResult open_wav(WavFile& wav, const std::string& path) {
    wav = WavFile{};
    wav.path = path;
    wav.file = std::fopen(path.c_str(), "wb");
    if (wav.file == nullptr) return cannot_write(path);
    uint8_t header[HEADER_BYTES];
    make_header(header, 0);
    wav.failed = std::fwrite(header, 1, HEADER_BYTES, wav.file) != HEADER_BYTES;
    return {};
}

void write_wav(WavFile& wav, const int16_t* frames, int count) {
    if (wav.file == nullptr || count <= 0) return;
    // Little-endian samples, whatever the host's order.
    uint8_t bytes[4096];
    int done = 0;
    while (done < count) {
        const int n = count - done < 1024 ? count - done : 1024;
        for (int i = 0; i < n * 2; ++i)
            put_le16(bytes + 2 * i, static_cast<uint16_t>(frames[2 * done + i]));
        if (std::fwrite(bytes, BYTES_PER_FRAME, static_cast<size_t>(n), wav.file) !=
            static_cast<size_t>(n)) {
            wav.failed = true;
        }
        done += n;
    }
    wav.frames += static_cast<uint64_t>(count);
}

FileResult close_wav(WavFile& wav) {
    if (wav.file == nullptr) return {};
    const bool written = !wav.failed && std::fflush(wav.file) == 0;
    uint64_t frames = wav.frames;
    const int fd = fileno(wav.file);
    if (!written) {
        // A write failed (a full disk): what did not reach the file is dropped, the file is cut
        // to whole frames, and the header tells what it holds, so the file plays to the fault.
        __fpurge(wav.file);
        struct stat st;
        const off_t size = fstat(fd, &st) == 0 ? st.st_size : 0;
        frames =
            size > HEADER_BYTES ? static_cast<uint64_t>(size - HEADER_BYTES) / BYTES_PER_FRAME : 0;
        if (ftruncate(fd, static_cast<off_t>(HEADER_BYTES + frames * BYTES_PER_FRAME)) != 0) {
            frames = 0;
        }
    }
    uint8_t header[HEADER_BYTES];
    make_header(header, frames * BYTES_PER_FRAME);
    const int saved_errno = errno;
    bool ok = pwrite(fd, header, HEADER_BYTES, 0) == HEADER_BYTES;
    ok = std::fclose(wav.file) == 0 && ok && written;
    if (!written) errno = saved_errno;
    wav.file = nullptr;
    if (!ok) return cannot_write(wav.path);
    return {};
}
