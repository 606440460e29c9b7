// What every harness shares: a private folder in which the input is a file, since the readers
// take DOS file names relative to the current directory.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline int home_folder = -1;
inline int scratch_folder = -1;

[[noreturn]] inline void fail(const char* what) {
    std::perror(what);
    std::abort();
}

// Makes a fresh folder under $TMPDIR (or /tmp) with an empty data/ inside. Once per run.
inline void make_scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    char pattern[4096];
    std::snprintf(pattern, sizeof pattern, "%s/greytide-fuzz-XXXXXX", tmp ? tmp : "/tmp");
    if (mkdtemp(pattern) == nullptr) fail("greytide fuzz: scratch folder");
    home_folder = open(".", O_RDONLY | O_DIRECTORY);
    scratch_folder = open(pattern, O_RDONLY | O_DIRECTORY);
    if (home_folder < 0 || scratch_folder < 0 || mkdirat(scratch_folder, "data", 0700) != 0) {
        fail("greytide fuzz: scratch folder");
    }
}

// The scratch folder is the current directory for the life of one of these: libFuzzer itself
// keeps the one it was started in, for its corpus and crash files.
class InScratchFolder {
  public:
    InScratchFolder() {
        if (fchdir(scratch_folder) != 0) fail("greytide fuzz: enter scratch folder");
    }
    ~InScratchFolder() {
        if (fchdir(home_folder) != 0) fail("greytide fuzz: leave scratch folder");
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;
};

// Writes the input as the file `host_path` (relative to the current directory), replacing the
// last one.
inline void write_input(const char* host_path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(host_path, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        fail("greytide fuzz: input file");
    }
}

}  // namespace fuzz
