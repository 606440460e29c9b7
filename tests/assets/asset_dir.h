// The assets the build made: tests read them where the presentation does, from their folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the test in the build's asset folder, so DOS names such as "data\title.pcx" resolve.
class AssetFolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(GREYTIDE_ASSET_DIR), 0) << GREYTIDE_ASSET_DIR; }
};

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

inline bool program_exists(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}
