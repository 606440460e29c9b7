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
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// Runs the generator with `arguments` inside the empty folder `place`.
ToolRun run_generator(const fs::path& place, const std::string& arguments) {
    return run_tool("greytide-assets", words_of(arguments), place);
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
    const fs::path scratch = new_scratch_folder();
    ASSERT_FALSE(scratch.empty());
    const std::string a = (scratch / "a").string(), b = (scratch / "b").string();
    ASSERT_EQ(run_tool("greytide-assets", {a}, scratch).status, 0);
    ASSERT_EQ(run_tool("greytide-assets", {b}, scratch).status, 0);
    EXPECT_EQ(run_command("diff -r " + a + " " + b + " > /dev/null").status, 0);
    EXPECT_EQ(run_command("diff -r " + a + " " + GREYTIDE_ASSET_DIR + " > /dev/null").status, 0);
    fs::remove_all(scratch);
}

TEST(Generator, RefusesAFolderItCannotMake) {
    EXPECT_NE(run_tool("greytide-assets", {"/proc/no-such-folder"}, {}).status, 0);
}

}  // namespace
