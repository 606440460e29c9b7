#include "tools/formats/frame_folder.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

bool make_frame_folder(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    if (fs::exists(path, code) && !fs::is_directory(path, code)) {
        error = "cannot write " + path + ": it is a file, not a folder";
        return false;
    }
    if (fs::is_directory(path, code) && !fs::is_empty(path, code)) {
        error = "cannot write " + path +
                ": the folder already holds files (name a new or empty folder)";
        return false;
    }
    fs::create_directories(path, code);
    if (code) {
        error = "cannot write " + path + ": " + code.message();
        return false;
    }
    return true;
}

std::string png_name(int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06" PRId64 ".png", frame);
    return name;
}
