// The broken-file table: every file of the default assets in turn missing, empty, cut at several
// lengths and filled with random bytes (fixed seeds), each in a branch of one whole run made at
// the moment the presentation first opens that file. A picture that cannot be read leaves its
// buffers as they were and the run goes on; an object ends the program with status 1 (one line
// naming the file, unless it could not be opened at all); the module ends it with the kit's
// "MIDAS Error: " line and status 255. Never a crash, a hang or a sanitizer report.
//
// This program is linked with -Wl,--wrap on platform::open_dos_file, so every open of a data
// file passes the wrapper below first; the presentation's code is unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "branching_run.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Each branch runs on for this much virtual time after the open: a picture's scene draws with
// whatever the buffers hold, and an object or module that were accepted would show it here.
constexpr platform::Ticks RUN_ON = platform::TICKS_PER_SECOND * 3 / 2;

enum class Break { missing, empty, cut, random };

struct BrokenFile {
    std::string file;  // relative to the asset folder: "vyssa.xm", "data/title.pcx"
    Break kind;
    size_t length;  // cut: bytes kept; random: bytes written
    uint32_t seed;  // random
};

std::string label(const BrokenFile& c) {
    switch (c.kind) {
        case Break::missing:
            return c.file + " missing";
        case Break::empty:
            return c.file + " empty";
        case Break::cut:
            return c.file + " cut to " + std::to_string(c.length) + " bytes";
        case Break::random:
            return c.file + " as " + std::to_string(c.length) + " random bytes, seed " +
                   std::to_string(c.seed);
    }
    return c.file;
}

// The files of the asset folder, relative to it, in name order.
std::vector<std::string> asset_files(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Cuts inside every part of the formats: the first bytes, a PCX header or the R3D counts, the
// middle, just before a PCX palette, the last byte.
std::vector<BrokenFile> cases_for(const std::string& file, size_t length, uint32_t file_seed) {
    std::vector<BrokenFile> cases = {{file, Break::missing, 0, 0}, {file, Break::empty, 0, 0}};
    std::set<size_t> cuts;
    for (size_t cut : {size_t{1}, size_t{8}, size_t{128}, length / 2, length - 769, length - 1}) {
        if (cut > 0 && cut < length) cuts.insert(cut);
    }
    for (size_t cut : cuts) cases.push_back({file, Break::cut, cut, 0});
    cases.push_back({file, Break::random, length, file_seed + 1});
    cases.push_back({file, Break::random, length, file_seed + 2});
    cases.push_back({file, Break::random, 1000, file_seed + 3});
    return cases;
}

uint32_t name_seed(const std::string& name) {
    uint32_t hash = 2166136261u;  // FNV-1a: the same seed on every machine
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}

// In a branch: a folder like the asset folder, every file a link to the real one except the
// broken file; the branch then works in it.
void enter_case_folder(const fs::path& assets, const std::vector<std::string>& files,
                       const fs::path& folder, const BrokenFile& c) {
    fs::create_directories(folder / "data");
    for (const std::string& file : files) {
        if (file != c.file) fs::create_symlink(assets / file, folder / file);
    }
    if (c.kind != Break::missing) {
        Bytes bytes;
        if (c.kind == Break::cut) {
            bytes = read_bytes(assets / c.file);
            bytes.resize(c.length);
        } else if (c.kind == Break::random) {
            std::mt19937 random(c.seed);
            for (size_t i = 0; i < c.length; ++i) bytes.push_back(static_cast<uint8_t>(random()));
        }
        std::ofstream(folder / c.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    if (chdir(folder.c_str()) != 0) std::abort();
}

// What the presentation must do with the broken file.
bool as_prescribed(const BrokenFile& c, const RunOutcome& r) {
    if (!r.finished || !r.exited) return false;
    const std::string extension = fs::path(c.file).extension().string();
    if (extension == ".pcx") {
        // The run went on: stopped by the branch's limit, or on to the normal end line.
        return (r.code == STATUS_STOPPED && r.out.empty() && r.err.empty()) ||
               (r.code == 0 && r.err.empty());
    }
    if (extension == ".r3d") {
        if (r.code != 1 || !r.out.empty()) return false;
        if (c.kind == Break::missing) return r.err.empty();
        // One line that names the file.
        const std::string name = fs::path(c.file).filename().string();
        return std::count(r.err.begin(), r.err.end(), '\n') == 1 && r.err.back() == '\n' &&
               r.err.find(name) != std::string::npos;
    }
    if (extension == ".xm") {
        // One line: "MIDAS Error: " and the kit's text.
        const std::string prefix = "MIDAS Error: ";
        return r.code == 255 && r.out.empty() && r.err.size() > prefix.size() + 1 &&
               r.err.compare(0, prefix.size(), prefix) == 0 &&
               std::count(r.err.begin(), r.err.end(), '\n') == 1 && r.err.back() == '\n';
    }
    return false;
}

// Called with the DOS name on every open; the main run sets it.
std::function<void(const char*)> open_hook;

}  // namespace

extern "C" std::FILE* __real__ZN8platform13open_dos_fileEPKc(const char* dos_name);

// platform::open_dos_file, as the presentation's code calls it in this program.
extern "C" std::FILE* __wrap__ZN8platform13open_dos_fileEPKc(const char* dos_name) {
    if (open_hook && dos_name != nullptr && !in_branch()) open_hook(dos_name);
    return __real__ZN8platform13open_dos_fileEPKc(dos_name);
}

TEST(BrokenFiles, EveryFileMissingEmptyCutAndRandom) {
    const fs::path assets = GREYTIDE_ASSET_DIR;
    const std::vector<std::string> files = asset_files(assets);
    ASSERT_FALSE(files.empty());
    std::vector<BrokenFile> cases;
    std::map<std::string, std::vector<int>> cases_of_file;
    for (const std::string& file : files) {
        for (const BrokenFile& c : cases_for(file, fs::file_size(assets / file), name_seed(file))) {
            cases_of_file[file].push_back(static_cast<int>(cases.size()));
            cases.push_back(c);
        }
    }

    const std::string work = new_scratch_folder().string();
    std::set<std::string> opened;
    open_hook = [&](const char* dos_name) {
        std::string file = dos_name;
        std::replace(file.begin(), file.end(), '\\', '/');
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (!opened.insert(file).second) return;
        for (int index : cases_of_file[file]) {
            const BrokenFile& c = cases[static_cast<size_t>(index)];
            const fs::path folder = fs::path(work) / ("case-" + std::to_string(index));
            make_branch(
                index, [&, folder] { enter_case_folder(assets, files, folder, c); }, RUN_ON);
        }
    };
    std::vector<RunOutcome> branches;
    const RunOutcome main_run =
        run_with_branches(assets.string(), work, static_cast<int>(cases.size()), nullptr, branches);
    open_hook = nullptr;

    EXPECT_TRUE(main_run.exited && main_run.code == 0) << describe(main_run);
    EXPECT_EQ(main_run.err, "");
    int passed = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const bool ok = as_prescribed(cases[i], branches[i]);
        EXPECT_TRUE(ok) << label(cases[i]) << ": " << describe(branches[i]);
        passed += ok;
    }
    std::printf("broken-file table: %d of %zu inputs passed, %zu files\n", passed, cases.size(),
                files.size());
    if (!HasFailure()) remove_folder(work);
}
