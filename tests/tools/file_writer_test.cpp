// The tools' writers meet the disk in one function: a failure comes back as one line naming
// the file and the system's reason, and nothing is printed.
#include "tools/formats/file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/formats/png_writer.h"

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

}  // namespace
