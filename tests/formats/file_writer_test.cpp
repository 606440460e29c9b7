// The tools' writers meet the disk in one function: a failure comes back as one line naming
// the file and the system's reason, and nothing is printed; a file is replaced whole or not at
// all.
#include "tools/formats/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tools/formats/png_writer.h"
#include "tools/formats/xm_writer.h"

namespace {

TEST(FileWriter, SaysWhyAFileCannotBeWritten) {
    const std::string folder = GREYTIDE_BINARY_DIR;
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {folder + "/no/such/folder/x",
         "cannot write " + folder + "/no/such/folder/x: No such file or directory"},
        {folder, "cannot write " + folder + ": Is a directory"},
        // Buffered: the fault comes when the file is closed.
        {"/dev/full", "cannot write /dev/full: No space left on device"},
    };
    const std::vector<uint8_t> bytes(100, 7);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const FileResult result = write_whole_file(c.path, bytes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path;
        EXPECT_EQ(result.fault(), FileFault::cannot_write) << c.path;
        EXPECT_EQ(result.text(), c.text);
    }
    // A writer of a format passes the same line on.
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(write_png("/dev/full", rgb, 1, 1).text(),
              "cannot write /dev/full: No space left on device");
}

namespace fs = std::filesystem;

// A module of `rows` rows in one pattern, every cell a note: about 2 bytes a cell.
XmModule song_of(int rows) {
    XmModule m;
    m.channels = 8;
    m.patterns.push_back(XmPattern(rows, m.channels));
    for (XmCell& cell : m.patterns[0].cells) cell = {xm_note(4, 0), 1, 0, 0, 0};
    m.order = {0};
    return m;
}

// On a full disk, a writer that would replace an existing file with a larger one fails, and the
// file is byte for byte what it was, with its permissions, and nothing else is left beside it.
TEST(FileWriter, AFullDiskKeepsTheOldFileWhole) {
    struct Case {
        const char* name;
        std::function<FileResult(const std::string&)> write;
    };
    const std::vector<uint8_t> rgb(64 * 64 * 3, 200);
    const Case cases[] = {
        {"song.xm", [](const std::string& path) { return write_xm_file(song_of(256), path); }},
        {"picture.png",
         [&](const std::string& path) { return write_png(path, rgb.data(), 64, 64, 0); }},
    };
    for (const Case& c : cases) {
        SmallDisk disk("64k");
        ASSERT_TRUE(disk.mounted()) << "cannot mount a tmpfs (the test runs as root in CI)";
        const fs::path target = disk.path() / c.name;
        const std::string old_bytes(2000, 'o');
        std::ofstream(target, std::ios::binary) << old_bytes;
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        fill(disk.path());
        const FileResult result = c.write(target.string());
        EXPECT_EQ(result.text(), "cannot write " + target.string() + ": No space left on device");
        EXPECT_EQ(read_text(target), old_bytes) << c.name;
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(contents_of(disk.path()), (std::vector<std::string>{"filler", c.name}));
        // With room again, the new contents replace the old whole and keep the permissions.
        fs::remove(disk.path() / "filler");
        ASSERT_TRUE(c.write(target.string()).ok()) << c.name;
        EXPECT_NE(read_text(target), old_bytes);
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(contents_of(disk.path()), std::vector<std::string>{c.name});
    }
}

// A name relative to the current folder makes its file there; a link is followed, so that the
// file it names gets the new contents and the link stays a link; a file made new gets the
// permissions fopen would give it.
TEST(FileWriter, ReplacesTheFileANameMeans) {
    const fs::path folder = new_scratch_folder();
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const FileResult relative = write_whole_file("new", {'n', 'e', 'w'});
    fs::current_path(before);
    ASSERT_TRUE(relative.ok()) << relative.text();
    EXPECT_EQ(read_text(folder / "new"), "new");
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(folder / "new").permissions(), static_cast<fs::perms>(0666 & ~mask));

    std::ofstream(folder / "real") << "old";
    fs::create_symlink(folder / "real", folder / "link");
    ASSERT_TRUE(write_whole_file((folder / "link").string(), {'n', 'e', 'w'}).ok());
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(read_text(folder / "real"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    fs::remove_all(folder);
}

// Names at the edges of what the system takes: a name of the folder's longest length (whose
// new file beside it must not be longer), a link that points to no file yet (it is made, and
// the link stays), a relative link, a loop of links, and a pipe: one that something reads
// is written in place, one that nothing reads is refused at once instead of waiting for ever.
TEST(FileWriter, NamesAtTheEdges) {
    const fs::path folder = new_scratch_folder();
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    const std::string long_name(static_cast<size_t>(longest), 'n');
    const FileResult long_written = write_whole_file((folder / long_name).string(), {'l'});
    EXPECT_TRUE(long_written.ok()) << long_written.text();
    EXPECT_EQ(read_text(folder / long_name), "l");
    fs::remove(folder / long_name);

    fs::create_symlink(folder / "not-yet", folder / "dangling");
    const FileResult dangling = write_whole_file((folder / "dangling").string(), {'d'});
    EXPECT_TRUE(dangling.ok()) << dangling.text();
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_EQ(read_text(folder / "not-yet"), "d");

    fs::create_directory(folder / "sub");
    fs::create_symlink("../not-yet", folder / "sub/relative");
    ASSERT_TRUE(write_whole_file((folder / "sub/relative").string(), {'r'}).ok());
    EXPECT_EQ(read_text(folder / "not-yet"), "r");

    fs::create_symlink(folder / "loop-b", folder / "loop-a");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    EXPECT_EQ(
        write_whole_file((folder / "loop-a").string(), {'x'}).text(),
        "cannot write " + (folder / "loop-a").string() + ": Too many levels of symbolic links");
    fs::remove(folder / "loop-a");
    fs::remove(folder / "loop-b");

    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(write_whole_file(pipe.string(), {'p'}).text(),
              "cannot write " + pipe.string() + ": a pipe that nothing reads");
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const FileResult piped = write_whole_file(pipe.string(), {'p', 'q'});
    EXPECT_TRUE(piped.ok()) << piped.text();
    char got[3] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 2);
    EXPECT_EQ(std::string(got), "pq");
    close(reader);
    // No new file left beside any of them.
    for (const fs::path& in : {folder, folder / "sub"}) {
        for (const auto& entry : fs::directory_iterator(in))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    fs::remove_all(folder);
}

}  // namespace
