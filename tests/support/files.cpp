/*
 * Small file helpers for tests, built on std::filesystem and POSIX mkdtemp. Reads, listings and
 * splits return empty results on failure rather than throwing, and only new_scratch_folder reports
 * a failure to googletest.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    // Binary mode means there is no newline translation. A file that cannot be opened yields an
    // empty result because the iterator is already at its end.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n', and a last line without one still counts. So "a\nb" gives two
    // lines, "a\n" gives one, and empty text gives none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

fs::path new_scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    pattern += "/greytide-test-XXXXXX";
    // mkdtemp replaces the six X's in the buffer itself, which is why the string's own writable
    // data() is passed. A TMPDIR that is set but empty falls back to /tmp.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder: " << pattern;
        return {};
    }
    return pattern;
}

std::vector<std::string> contents_of(const fs::path& folder) {
    std::vector<std::string> names;
    // With an error_code instead of exceptions, a missing folder ends the loop with no names. An
    // error partway through stops the walk and keeps the names found so far.
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(folder, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        names.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
