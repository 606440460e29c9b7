#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

namespace {

// Splits a DOS name at its separators. Backslash is DOS's own; the slash is accepted too, as
// DOS accepts it. Returns false for a name that could reach outside the current directory or
// that names nothing: empty, absolute, with a drive letter, with ".." or an empty element.
bool split_dos_name(const char* dos_name, std::vector<std::string>& elements) {
    const std::string name = dos_name;
    if (name.empty() || name.find(':') != std::string::npos) return false;
    std::string element;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (element.empty() || element == "..") return false;
            if (element != ".") elements.push_back(element);
            element.clear();
        } else {
            element += name[i];
        }
    }
    return !elements.empty();
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `element` ignoring case; of several, the one that
// sorts first, so the choice does not depend on the order the folder lists its entries.
bool find_ignoring_case(const std::string& folder, const std::string& element, std::string& found) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (strcasecmp(candidate.c_str(), element.c_str()) != 0) continue;
        if (!any || candidate < found) found = candidate;
        any = true;
    }
    closedir(dir);
    return any;
}

}  // namespace

std::FILE* open_dos_file(const char* dos_name) {
    std::vector<std::string> elements;
    if (dos_name == nullptr || !split_dos_name(dos_name, elements)) return nullptr;

    std::string path = ".";
    for (const std::string& element : elements) {
        std::string next = path + "/" + element;
        if (!exists(next)) {
            std::string found;
            if (!find_ignoring_case(path, element, found)) return nullptr;
            next = path + "/" + found;
        }
        path = next;
    }
    // A folder opens for reading on this system but reads nothing: it is not a file.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

}  // namespace platform
