// The screen: video modes, the retrace wait, presenting a HiColorImage through the two
// positions of the 64 KB VESA window, frame composition and the white flash.
#pragma once

#include <cstdint>

#include "common/types.h"

constexpr uint32_t VIDEO_WINDOW_ADDRESS = 0xA0000;

// Linear address of window A; the platform maps it onto display memory. Never changed.
extern uint32_t video_window;
// Status byte of the last VESA mode set; 0 = the mode was set.
extern uint8_t vesa_status;

// The display memory that linear address `address` (video_window and beyond) reaches through
// window A at its current position. In mode 0x13 the window holds the whole 64000-byte screen.
uint8_t* window_memory(uint32_t address);

enum class PixelOrder { plain, reversed };

void set_video_mode(int mode);  // 3 or 0x13
uint8_t set_hicolor_mode();     // VESA 0x10E; stores and returns the status byte
void wait_retrace();            // returns at the start of a fresh retrace
void set_window(int position);  // 0 or 1, in 64 KB steps
void present_frame(const HiColorImage& image);
// output_frame[i] = source[i] + overlay[i or 63999 - i], modulo 65536.
void compose_frame(const HiColorImage& source, const HiColorImage& overlay, PixelOrder order);
void white_flash();  // flash_image all 0xFFFF, presented
