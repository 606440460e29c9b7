/*
 * Prepares an output folder for frame pictures and names each frame's file. make_frame_folder
 * refuses a path that is a plain file or a folder with entries, then creates any missing folders.
 * png_name pads numbers to six digits, so names below a million sort in frame order.
 */
#include "tools/formats/frame_folder.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

Result<> make_frame_folder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code code;
    if (fs::exists(path, code) && !fs::is_directory(path, code)) {
        return {FileFault::cannot_write, "cannot write " + path + ": it is a file, not a folder"};
    }
    if (fs::is_directory(path, code) && !fs::is_empty(path, code)) {
        return {FileFault::cannot_write,
                "cannot write " + path +
                    ": the folder already holds files (name a new or empty folder)"};
    }
    fs::create_directories(path, code);
    if (code) {
        return {FileFault::cannot_write, "cannot write " + path + ": " + code.message()};
    }
    return {};
}

std::string png_name(int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06" PRId64 ".png", frame);
    return name;
}
