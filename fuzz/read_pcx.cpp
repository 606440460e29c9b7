// read_pcx on any bytes, at one of the picture sizes the presentation asks for. Each buffer is
// exactly as large as its pixel count, so AddressSanitizer sees a single byte written past its end.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/harness.h"
#include "image/pcx.h"

namespace {

// Window pictures, full screens, textures and the space panorama.
constexpr uint32_t PIXEL_COUNTS[] = {4000, 64000, 65536, 96000};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InScratchFolder scratch;
    fuzz::write_input("data/fuzz.pcx", data, size);
    // The reader never looks at the header, so its first byte is free to pick the size.
    const uint32_t pixel_count = PIXEL_COUNTS[size > 0 ? data[0] % 4 : 0];
    const auto pixels = std::make_unique<uint8_t[]>(pixel_count);
    const auto palette = std::make_unique<uint8_t[]>(PCX_PALETTE_SIZE);
    // The DOS name, upper case: the reader finds the file by its name ignoring case.
    if (!read_pcx("DATA\\FUZZ.PCX", pixels.get(), palette.get(), pixel_count).ok()) {
        std::abort();  // the file exists, so the read must succeed
    }
    for (int k = 0; k < PCX_PALETTE_SIZE; ++k) {
        if (palette[k] > 63) std::abort();  // components are 6-bit
    }
    return 0;
}
