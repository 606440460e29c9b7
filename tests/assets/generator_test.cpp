// The generator runs in every build: it must give the same bytes every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/assets/asset_dir.h"

namespace {

TEST(Generator, TwoRunsGiveTheSameBytes) {
    const std::string generator = std::string(GREYTIDE_BINARY_DIR) + "/greytide-assets";
    const std::string a = std::string(GREYTIDE_BINARY_DIR) + "/assets_run_a";
    const std::string b = std::string(GREYTIDE_BINARY_DIR) + "/assets_run_b";
    ASSERT_EQ(std::system((generator + " " + a).c_str()), 0);
    ASSERT_EQ(std::system((generator + " " + b).c_str()), 0);
    EXPECT_EQ(std::system(("diff -r " + a + " " + b + " > /dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("diff -r " + a + " " + GREYTIDE_ASSET_DIR + " > /dev/null").c_str()), 0);
    std::system(("rm -rf " + a + " " + b).c_str());
}

TEST(Generator, RefusesAFolderItCannotMake) {
    const std::string generator = std::string(GREYTIDE_BINARY_DIR) + "/greytide-assets";
    EXPECT_NE(std::system((generator + " /proc/no-such-folder 2> /dev/null").c_str()), 0);
    EXPECT_NE(std::system((generator + " 2> /dev/null").c_str()), 0);
}

}  // namespace
