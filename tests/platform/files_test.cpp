#include "platform/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder that is the current directory for one test, with a file beside it outside.
class DosFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = new_scratch_folder();
        fs::create_directories(root_ / "cwd" / "data" / "Sub");
        write(root_ / "outside.pcx", "outside");
        write(root_ / "cwd" / "data" / "sphere.r3d", "sphere");
        write(root_ / "cwd" / "data" / "Sub" / "TITLE.PCX", "title");
        write(root_ / "cwd" / "vyssa.xm", "module");
        saved_ = fs::current_path();
        fs::current_path(root_ / "cwd");
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(root_);
    }
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
    fs::path saved_;
};

// What the file opened holds, or "" when nothing opened.
std::string contents_of(const char* dos_name) {
    std::FILE* file = platform::open_dos_file(dos_name);
    if (file == nullptr) return "";
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

}  // namespace

TEST_F(DosFiles, OpensByDosNameMatchingCaseElementByElement) {
    const struct {
        const char* name;
        const char* contents;
    } cases[] = {
        {"vyssa.xm", "module"},
        {"VYSSA.XM", "module"},
        {"data\\sphere.r3d", "sphere"},
        {"DATA\\SPHERE.R3D", "sphere"},
        {"Data\\Sub\\title.pcx", "title"},
        {"data\\sub\\Title.Pcx", "title"},
        {"data/sphere.r3d", "sphere"},
        {".\\data\\sphere.r3d", "sphere"},
    };
    for (const auto& c : cases) EXPECT_EQ(contents_of(c.name), c.contents) << c.name;
}

TEST_F(DosFiles, RefusesNamesOutsideTheCurrentDirectoryAndWhatIsNotAFile) {
    const char* refused[] = {
        "..\\outside.pcx",       // exists, but above the current directory
        "data\\..\\vyssa.xm",    // ".." anywhere
        "\\tmp\\x",              // absolute
        "/etc/hostname",         // absolute
        "C:\\data\\sphere.r3d",  // drive letter
        "data",                  // a folder
        "data\\\\sphere.r3d",    // empty element
        "data\\",                // trailing separator
        "data\\missing.r3d",     // no such file in any case
        "nodir\\sphere.r3d",     // no such folder
        "vyssa.xm\\x",           // a file used as a folder
        "",
    };
    for (const char* name : refused) EXPECT_EQ(platform::open_dos_file(name), nullptr) << name;
}
