// The generator runs in every build: it must give the same bytes every time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/assets/asset_dir.h"
#include "tools/lib/command_line.h"

namespace {

namespace fs = std::filesystem;

struct GeneratorRun {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the generator with `arguments` inside the empty folder `place`.
GeneratorRun run_generator(const fs::path& place, const std::string& arguments) {
    const std::string generator = std::string(GREYTIDE_BINARY_DIR) + "/greytide-assets";
    const std::string command = "cd '" + place.string() + "' && " + generator + " " + arguments +
                                " > ../out.txt 2> ../err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(place / "../out.txt"),
            slurp(place / "../err.txt")};
}

// What the generator does with its command line; no case but a real folder writes anything.
TEST(Generator, CommandLine) {
    struct Case {
        std::string arguments;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // a part of standard error
    };
    const Case cases[] = {
        {"--help", 0, "usage: greytide-assets FOLDER\n", ""},
        {"out --help", 0, "usage: greytide-assets FOLDER\n", ""},
        {"--version", 0, std::string("greytide-assets ") + greytide_version() + "\n", ""},
        {"", 2, "",
         "greytide-assets: give exactly one folder (0 given)\nTry 'greytide-assets --help'.\n"},
        {"one two", 2, "", "give exactly one folder (2 given)"},
        {"-x", 2, "", "greytide-assets: unknown option -x"},
        {"--bogus", 2, "", "unknown option --bogus"},
        {"out -", 2, "", "unknown option -"},
        {"''", 2, "", "the name is empty"},
        {"--icon", 2, "", "--icon takes one file name"},
        {"--icon a.png b.png", 2, "", "--icon takes one file name"},
        {"--icon --x.png", 2, "", "unknown option --x.png"},
    };
    const fs::path root = fs::path(GREYTIDE_BINARY_DIR) / "generator_command_line";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        fs::remove_all(root);
        fs::create_directories(root / "place");
        const GeneratorRun run = run_generator(root / "place", c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(root / "place"));
    }
    fs::remove_all(root);
}

// The icon: a 128x128 PNG, the same bytes on every run, outside the asset folder.
TEST(Generator, DrawsTheIcon) {
    const fs::path root = fs::path(GREYTIDE_BINARY_DIR) / "generator_icon";
    fs::remove_all(root);
    fs::create_directories(root / "place");
    ASSERT_EQ(run_generator(root / "place", "--icon a.png").status, 0);
    ASSERT_EQ(run_generator(root / "place", "--icon ./b.png").status, 0);
    const std::string a = slurp(root / "place/a.png");
    EXPECT_EQ(a, slurp(root / "place/b.png"));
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
