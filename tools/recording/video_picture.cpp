#include "tools/recording/video_picture.h"

#include <cstring>

#include "platform/vga.h"

void enlarge_picture(const uint8_t* rgb, int width, int height, PictureScale scale, uint8_t* out) {
    const size_t out_row = static_cast<size_t>(width) * scale.x_factor * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * scale.y_factor * out_row;
        uint8_t* to = row;
        for (const uint8_t* pixel = rgb + static_cast<size_t>(y) * width * 3;
             pixel < rgb + static_cast<size_t>(y + 1) * width * 3; pixel += 3) {
            for (int i = 0; i < scale.x_factor; ++i, to += 3) std::memcpy(to, pixel, 3);
        }
        // The other rows of the block repeat the first.
        for (int i = 1; i < scale.y_factor; ++i) std::memcpy(row + i * out_row, row, out_row);
    }
}

namespace {

// BT.601's weights of red, green and blue (0.299, 0.587, 0.114 for Y; 0.5 against the rest for
// U and V), scaled to studio range (219 steps of Y, 224 of U and V, for 255 of each RGB
// component) in 0.15 fixed point, each rounded as ffmpeg rounds its own: then Y is the very
// value that ffmpeg's conversion of the RGB picture gives.
constexpr int FRACTION_BITS = 15;
constexpr int weight(double w, int steps) {
    const double scaled = w * steps / 255 * (1 << FRACTION_BITS);
    return scaled < 0 ? -static_cast<int>(-scaled + 0.5) : static_cast<int>(scaled + 0.5);
}
constexpr int RY = weight(0.299, 219), GY = weight(0.587, 219), BY = weight(0.114, 219);
constexpr int RU = weight(-0.169, 224), GU = weight(-0.331, 224), BU = weight(0.5, 224);
constexpr int RV = weight(0.5, 224), GV = weight(-0.419, 224), BV = weight(-0.081, 224);
// Y starts at 16, U and V at 128, in 0.15 fixed point. Y rounds half a step up and, as ffmpeg
// does, 1/128 of a step more (its intermediate 0.6 value is rounded up first).
constexpr int Y_OFFSET = (16 << FRACTION_BITS) + (1 << (FRACTION_BITS - 1)) + (1 << 8);
// U and V are made from the sums of four pixels (two more fraction bits), rounded to nearest.
constexpr int CHROMA_SHIFT = FRACTION_BITS + 2;
constexpr int CHROMA_OFFSET = (128 << CHROMA_SHIFT) + (1 << (CHROMA_SHIFT - 1));

// Y of one pixel: at most 235, at least 16.
constexpr uint8_t luma(int r, int g, int b) {
    return static_cast<uint8_t>((RY * r + GY * g + BY * b + Y_OFFSET) >> FRACTION_BITS);
}

// U and V of a 2x2 block from the sums of its four pixels' red, green and blue (at most 1020
// each): 16 to 240.
constexpr uint8_t chroma_u(int r, int g, int b) {
    return static_cast<uint8_t>((RU * r + GU * g + BU * b + CHROMA_OFFSET) >> CHROMA_SHIFT);
}
constexpr uint8_t chroma_v(int r, int g, int b) {
    return static_cast<uint8_t>((RV * r + GV * g + BV * b + CHROMA_OFFSET) >> CHROMA_SHIFT);
}

// Two rows of RGB (`top`, `bottom`, `width` pixels each) to their two rows of Y and one row of
// U and V.
void convert_row_pair(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                      uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
    for (int x = 0; x < width; ++x) {
        y_top[x] = luma(top[3 * x], top[3 * x + 1], top[3 * x + 2]);
        y_bottom[x] = luma(bottom[3 * x], bottom[3 * x + 1], bottom[3 * x + 2]);
    }
    for (int x = 0; x < width / 2; ++x) {
        const uint8_t* a = top + 6 * x;
        const uint8_t* b = bottom + 6 * x;
        const int r = a[0] + a[3] + b[0] + b[3];
        const int g = a[1] + a[4] + b[1] + b[4];
        const int bl = a[2] + a[5] + b[2] + b[5];
        u[x] = chroma_u(r, g, bl);
        v[x] = chroma_v(r, g, bl);
    }
}

// What the converter needs of each value a screen pixel can hold (a DAC index, or an RGB565
// pixel): its Y, and its red, green and blue packed 10 bits apart (red lowest), so that the
// parts of a block's four pixels add up in one sum without a field reaching the next
// (4 * 255 < 1024).
constexpr uint32_t pack_rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 10) | (b << 20);
}
constexpr unsigned FIELD = 1023;

// Fields widen to 8 bits by repeating their top bits, as platform::screen_to_rgb widens them.
constexpr unsigned widen6(unsigned v) {
    return (v << 2) | (v >> 4);
}
constexpr unsigned widen5(unsigned v) {
    return (v << 3) | (v >> 2);
}

// The parts of every RGB565 pixel, made once: 320 KB, against a multiply for each component of
// each pixel of each picture.
struct HicolorParts {
    uint8_t y[65536];
    uint32_t rgb[65536];
    HicolorParts() {
        for (unsigned pixel = 0; pixel < 65536; ++pixel) {
            const unsigned r = widen5(pixel >> 11);
            const unsigned g = widen6((pixel >> 5) & 63);
            const unsigned b = widen5(pixel & 31);
            y[pixel] = luma(r, g, b);
            rgb[pixel] = pack_rgb(r, g, b);
        }
    }
};

// The screen's pixels through their parts: `pixel(i)` is the value of pixel i (row-major).
template <typename PixelAt>
void parts_to_yuv420(const PixelAt& pixel, const uint8_t* y_part, const uint32_t* rgb_part,
                     uint8_t* yuv) {
    constexpr int width = platform::DISPLAY_WIDTH;
    constexpr int height = platform::DISPLAY_HEIGHT;
    uint8_t* y_plane = yuv;
    uint8_t* u_plane = yuv + width * height;
    uint8_t* v_plane = u_plane + (width / 2) * (height / 2);
    for (int y = 0; y < height; y += 2) {
        uint8_t* y_top = y_plane + y * width;
        uint8_t* y_bottom = y_top + width;
        uint8_t* u = u_plane + (y / 2) * (width / 2);
        uint8_t* v = v_plane + (y / 2) * (width / 2);
        for (int x = 0; x < width; x += 2) {
            const unsigned a = pixel(y * width + x), b = pixel(y * width + x + 1);
            const unsigned c = pixel((y + 1) * width + x), d = pixel((y + 1) * width + x + 1);
            y_top[x] = y_part[a];
            y_top[x + 1] = y_part[b];
            y_bottom[x] = y_part[c];
            y_bottom[x + 1] = y_part[d];
            const uint32_t sum = rgb_part[a] + rgb_part[b] + rgb_part[c] + rgb_part[d];
            const int r = static_cast<int>(sum & FIELD);
            const int g = static_cast<int>((sum >> 10) & FIELD);
            const int bl = static_cast<int>(sum >> 20);
            u[x / 2] = chroma_u(r, g, bl);
            v[x / 2] = chroma_v(r, g, bl);
        }
    }
}

}  // namespace

void rgb_to_yuv420(const uint8_t* rgb, int width, int height, uint8_t* yuv) {
    const size_t row = static_cast<size_t>(width) * 3;
    uint8_t* y_plane = yuv;
    uint8_t* u_plane = yuv + static_cast<size_t>(width) * height;
    uint8_t* v_plane = u_plane + static_cast<size_t>(width / 2) * (height / 2);
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = rgb + y * row;
        convert_row_pair(top, top + row, width, y_plane + static_cast<size_t>(y) * width,
                         y_plane + static_cast<size_t>(y + 1) * width,
                         u_plane + static_cast<size_t>(y / 2) * (width / 2),
                         v_plane + static_cast<size_t>(y / 2) * (width / 2));
    }
}

void screen_to_yuv420(const platform::DisplayState& state, uint8_t* yuv) {
    const uint8_t* memory = state.memory;
    if (state.mode == platform::MODE_HICOLOR) {
        static const HicolorParts parts;
        // Little-endian pixels, 640 bytes a row.
        const auto pixel = [memory](int i) { return memory[2 * i] | (memory[2 * i + 1] << 8); };
        parts_to_yuv420(pixel, parts.y, parts.rgb, yuv);
    } else if (state.mode == platform::MODE_VGA256) {
        // The DAC keeps 6 bits a component; only those reach the screen.
        uint8_t y_part[256];
        uint32_t rgb_part[256];
        for (int i = 0; i < 256; ++i) {
            const unsigned r = widen6(state.dac[3 * i] & 63);
            const unsigned g = widen6(state.dac[3 * i + 1] & 63);
            const unsigned b = widen6(state.dac[3 * i + 2] & 63);
            y_part[i] = luma(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
            rgb_part[i] = pack_rgb(r, g, b);
        }
        const auto pixel = [memory](int i) { return memory[i]; };
        parts_to_yuv420(pixel, y_part, rgb_part, yuv);
    } else {
        // Text mode shows black: Y 16, U and V 128.
        static_assert(chroma_u(0, 0, 0) == chroma_v(0, 0, 0));
        constexpr size_t luma_bytes = platform::DISPLAY_WIDTH * platform::DISPLAY_HEIGHT;
        std::memset(yuv, luma(0, 0, 0), luma_bytes);
        std::memset(yuv + luma_bytes, chroma_u(0, 0, 0), luma_bytes / 2);
    }
}
