// The generator runs in every build: it must give the same bytes every time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/assets/asset_dir.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct GeneratorRun {
    int status;
    std::string out, err;
};

// Runs the generator with `arguments` inside the empty folder `place`.
GeneratorRun run_generator(const fs::path& place, const std::string& arguments) {
    const std::string generator = std::string(GREYTIDE_BINARY_DIR) + "/greytide-assets";
    const std::string command = "cd '" + place.string() + "' && " + generator + " " + arguments +
                                " > ../out.txt 2> ../err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(place / "../out.txt"),
            read_text(place / "../err.txt")};
}

// The icon: a 128x128 PNG, the same bytes on every run, outside the asset folder.
TEST(Generator, DrawsTheIcon) {
    const fs::path root = fs::path(GREYTIDE_BINARY_DIR) / "generator_icon";
    fs::remove_all(root);
    fs::create_directories(root / "place");
    ASSERT_EQ(run_generator(root / "place", "--icon a.png").status, 0);
    ASSERT_EQ(run_generator(root / "place", "--icon ./b.png").status, 0);
    const std::string a = read_text(root / "place/a.png");
    EXPECT_EQ(a, read_text(root / "place/b.png"));
    ASSERT_GE(a.size(), 24u);
    EXPECT_EQ(a.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // IHDR: width and height, big-endian, after the signature and the chunk's length and type.
    EXPECT_EQ(a.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));
    EXPECT_FALSE(fs::exists(fs::path(GREYTIDE_ASSET_DIR) / "greytide.png"));
    fs::remove_all(root);
}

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
}

}  // namespace
