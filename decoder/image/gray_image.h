// The 8-bit grey working image of one decode call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "malloc_block.h"

namespace quorvex {

// Planes are plain width × height byte arrays without padding; row 0 is the
// picture's bottom row, so y grows upwards. The planes are malloc'ed: the
// readers, the views and the tests hand over blocks of their own.
struct GrayImage {
    int32_t searchFactor = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t *pixels = nullptr;  // the active plane: original or filtered
    MallocBlock<uint8_t> original;
    MallocBlock<uint8_t> filtered;  // made on first request
};

// Largest picture any reader accepts, checked against the header before
// anything is allocated: a whole 216 x 297 mm scan at 600 dpi (5,102 x 7,016,
// 35.8 million pixels) fits; a header promising more is refused as unreadable.
inline constexpr uint64_t kMaxPlanePixels = 40'000'000;

inline uint8_t greyOf(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint8_t>((9798 * r + 19235 * g + 3735 * b) >> 15);
}

// Back to an empty image of size 0.
void resetImage(GrayImage &image);
// Frees the planes; the size stays.
void releaseImage(GrayImage &image);

// Takes ownership of a malloc'ed plane as the original, active plane.
void adoptPlane(GrayImage &image, uint8_t *plane, uint32_t width, uint32_t height);

int useOriginal(GrayImage &image);
int useFiltered(GrayImage &image);

// Inline because the finder scans read pixels one at a time.
inline float pixelAt(const GrayImage &image, int x, int y)
{
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= image.width ||
        static_cast<uint32_t>(y) >= image.height)
        return 0.0f;
    return image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)];
}

float sampleBicubic(const GrayImage &image, float x, float y);
int magnify(GrayImage &image, float factor, int cx, int cy, int half);
int stretchContrast(GrayImage &image, float cx, float cy, int half, float level1, float level2,
                    float slope);

}  // namespace quorvex
