// Writing files so that nothing is lost: the one place where the tools' writers meet the disk.
//
// A file is replaced whole or not at all. Its new contents go to a new file in the same folder,
// which is renamed over the target only once it is complete (an existing file's permissions
// are kept, and the new contents are flushed to the disk first, since the old file is what
// would be lost). On any failure the new file is removed and whatever the target was stays as
// it was. A path that names no plain file (a device such as /dev/full, a pipe) is written in
// place, since it cannot be replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/result.h"

// One file being replaced, for a writer that writes as it goes (a hash file, a video).
class FileReplacement {
  public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // An open replacement left unfinished is abandoned.
    ~FileReplacement() { abandon(); }

    // Opens the file the contents go to: a new one beside `path`, or `path` itself when it is
    // no plain file. Fails with "cannot write PATH: REASON".
    [[nodiscard]] FileResult open(const std::string& path);
    // The open file, to write to (closed only by finish or abandon).
    std::FILE* file() const { return file_; }
    // The name the open file has until it is finished, for a program that writes it itself.
    const std::string& written_path() const { return temporary_.empty() ? path_ : temporary_; }
    // Whether a file of that name was there to be replaced.
    bool replacing() const { return replacing_; }
    // Writes out and closes the file and puts it in the target's place; `error` is the
    // system's errno for a failure that came before (a write), which then only abandons. Fails
    // as open.
    [[nodiscard]] FileResult finish(int error = 0);
    // Closes and removes the new file; the target stays as it was. Safe to call again.
    void abandon();

  private:
    std::string path_;       // as given, for the line
    std::string target_;     // the file replaced (a link's own file)
    std::string temporary_;  // the new file; empty when writing in place
    bool replacing_ = false;
    unsigned mode_ = 0;  // the permissions the file gets
    std::FILE* file_ = nullptr;
};

// Writes `bytes` to `path` (a host path) as above. On failure the text is
// "cannot write PATH: REASON" (the system's reason).
[[nodiscard]] FileResult write_whole_file(const std::string& path,
                                          const std::vector<uint8_t>& bytes);
