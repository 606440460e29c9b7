// The assets the build made: tests read them where the presentation does, from their folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Runs the test in the build's asset folder, so DOS names such as "data\title.pcx" resolve.
class AssetFolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(GREYTIDE_ASSET_DIR), 0) << GREYTIDE_ASSET_DIR; }
};

inline bool program_exists(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}
