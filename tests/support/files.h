// Files and folders for the tests: whole files, lines, scratch folders, a folder's contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The whole file, byte for byte; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// The lines of `text`, each without its newline.
std::vector<std::string> lines_of(const std::string& text);

// A new empty folder greytide-test-XXXXXX under $TMPDIR (/tmp unless set); the test fails (and
// the path is empty) when it cannot be made.
std::filesystem::path new_scratch_folder();

// The names in `folder` (recursively, relative to it), sorted; empty when it does not exist.
std::vector<std::string> contents_of(const std::filesystem::path& folder);
