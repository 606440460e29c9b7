#include "display/palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/virtual_machine.h"

TEST(HalfIntensity, KeepsTheTopBitOfEveryFieldClear) {
    const struct {
        uint8_t r, g, b;
        uint16_t encoded;
    } cases[] = {
        {63, 63, 63, 0x7BEF}, {0, 0, 0, 0},       {3, 1, 3, 0},
        {32, 0, 0, 0x4000},   {0, 32, 0, 0x0200}, {0, 0, 63, 0x000F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(half_intensity(c.r, c.g, c.b), c.encoded) << +c.r << " " << +c.g << " " << +c.b;
    }
    // Two of the brightest add without a carry from one field into the next.
    EXPECT_EQ(half_intensity(63, 63, 63) + half_intensity(63, 63, 63), 0xF7DE);
}

// Every conversion this processor can run, and the one to_hicolor picks.
TEST(ToHicolor, EachPixelTakesItsOwnPaletteEntry) {
    std::vector<HicolorConversion> conversions = hicolor_conversions();
    conversions.push_back({"to_hicolor", to_hicolor});
    for (const HicolorConversion& c : conversions) {
        SCOPED_TRACE(c.name);
        Palette palette;
        for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>((i * 37) % 64);
        auto source = std::make_unique<IndexFrame>();
        // Every index at every position within a block of 64 pixels, in changing neighbours.
        for (int i = 0; i < SCREEN_PIXELS; ++i)
            (*source)[i] = static_cast<uint8_t>((i * 13 + i / 256 * 7) % 256);
        auto target = std::make_unique<HiColorImage>();
        target->fill(0xFFFF);

        c.convert(*source, palette, *target);
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            const int p = (*source)[i];
            ASSERT_EQ((*target)[i],
                      half_intensity(palette[3 * p], palette[3 * p + 1], palette[3 * p + 2]))
                << i;
        }

        // An image of one index is one value everywhere, whatever the other entries hold.
        source->fill(200);
        palette[600] = 63, palette[601] = 0, palette[602] = 32;
        c.convert(*source, palette, *target);
        for (uint16_t pixel : *target) ASSERT_EQ(pixel, 0x7808);
    }
}

TEST(UploadPalette, FillsEveryDacEntryFromEntryZero) {
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    machine.dac_write_index(17);  // wherever the index stood, the upload starts at entry 0
    machine.dac_write_data(5);
    Palette palette;
    for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>(i % 61);
    upload_palette(palette);
    const uint8_t* dac = machine.display().dac;
    for (int i = 0; i < PALETTE_SIZE; ++i) ASSERT_EQ(dac[i], palette[i]) << i;
    platform::set_machine(nullptr);
}
