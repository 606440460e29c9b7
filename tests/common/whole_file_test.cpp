// The one whole-file reader: its limit holds for a file of known size (refused before it is
// read) and for one of no known size (a pipe, stopped as it passes the limit), and what was
// read before it (a module's first bytes) is kept.
#include "common/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

constexpr uint64_t LIMIT = uint64_t{1} << 20;  // 1 MB

struct WholeFileCase {
    const char* name;
    uint64_t length;  // bytes of the file after the 4 read before
    bool pipe;        // read through a pipe, whose size is not known
    bool ok;
};

TEST(WholeFile, TheLimitHoldsForFilesAndPipesAndTheFirstBytesStay) {
    const std::filesystem::path scratch = new_scratch_folder();
    ASSERT_FALSE(scratch.empty());
    const std::string file = (scratch / "whole.bin").string();
    const WholeFileCase cases[] = {
        {"a file at the limit", LIMIT - 4, false, true},
        {"a file one byte over", LIMIT - 3, false, false},
        {"a pipe at the limit", LIMIT - 4, true, true},
        {"a pipe one byte over", LIMIT - 3, true, false},
        {"an empty file", 0, false, true},
    };
    for (const WholeFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> content(4 + c.length);
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        std::FILE* f =
            c.pipe ? popen(("cat " + file).c_str(), "r") : std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes(4);
        ASSERT_EQ(std::fread(bytes.data(), 1, 4, f), 4u);
        const Result<> read = read_rest_of_file(f, LIMIT, bytes);
        if (c.pipe) {
            pclose(f);
        } else {
            std::fclose(f);
        }
        EXPECT_EQ(read.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, content);
        } else {
            EXPECT_EQ(read.fault(), FileFault::bad_content);
            EXPECT_EQ(read.text(), "larger than 1 MB");
            EXPECT_TRUE(bytes.empty());
        }
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace
