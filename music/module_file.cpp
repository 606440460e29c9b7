#include "music/module_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/whole_file.h"
#include "music/xm_format.h"
#include "music/xm_reader.h"
#include "platform/files.h"

namespace {

Result<std::vector<uint8_t>> read_open_module(std::FILE* f, const std::string& file_name) {
    uint8_t id[XM_ID_LENGTH];
    const size_t id_length = std::fread(id, 1, sizeof id, f);
    if (std::ferror(f) != 0) return {FileFault::cannot_open, "Unable to read file " + file_name};
    if (id_length < sizeof id || std::memcmp(id, XM_ID, sizeof id) != 0)
        return {FileFault::bad_content, "Not an XM module"};
    std::vector<uint8_t> bytes(id, id + id_length);
    const Result<> read = read_rest_of_file(f, XM_MAX_FILE_SIZE, bytes);
    if (read.fault() == FileFault::bad_content)
        return {FileFault::bad_content, "Module file " + read.text()};
    if (!read.ok()) return {FileFault::cannot_open, "Unable to read file " + file_name};
    return bytes;
}

}  // namespace

Result<std::vector<uint8_t>> read_module_file(const char* file_name) {
    std::FILE* f = platform::open_dos_file(file_name);
    if (f == nullptr)
        return {FileFault::cannot_open, std::string("Unable to open file ") + file_name};
    Result<std::vector<uint8_t>> bytes = read_open_module(f, file_name);
    std::fclose(f);
    return bytes;
}
