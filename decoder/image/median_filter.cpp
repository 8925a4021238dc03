// 3-tap median, horizontally then vertically: removes single-pixel speckle
// before the search without moving edges.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gray_image.h"
#include "malloc_block.h"
#include "scratch_buffer.h"

namespace quorvex {
namespace {

// Orders a and b, then places c against them. For (200, 10, 30) the swap gives a = 10 and b = 200;
// 30 lies between them, so 30 is returned.
inline uint8_t median3(uint8_t a, uint8_t b, uint8_t c)
{
    if (a > b) {
        uint8_t t = a;
        a = b;
        b = t;
    }
    // a <= b
    if (c <= a)
        return a;
    if (c >= b)
        return b;
    return c;
}

}  // namespace

// Builds the filtered plane only once, from whichever plane is active at that moment; later calls
// just point pixels at it. Returns 0 and leaves pixels unchanged when there is no plane or memory
// runs out.
int useFiltered(GrayImage &image)
{
    if (!image.filtered) {
        const size_t w = image.width;
        const size_t h = image.height;
        const size_t bytes = w * h;
        if (!image.pixels || bytes == 0)
            return 0;
        const ScratchBuffer<uint8_t> scratch = newScratch<uint8_t>(bytes);
        // The filtered plane is the image's: malloc'ed like the original.
        MallocBlock<uint8_t> filtered(static_cast<uint8_t *>(std::malloc(bytes)));
        if (!scratch || !filtered)
            return 0;
        uint8_t *temp = scratch.get();
        uint8_t *out = filtered.get();
        const uint8_t *in = image.pixels;
        for (size_t y = 0; y < h; ++y) {
            const uint8_t *src = in + y * w;
            uint8_t *dst = temp + y * w;
            // The first and last columns have one neighbour each, so they are copied unfiltered.
            dst[0] = src[0];
            for (size_t x = 1; x + 1 < w; ++x)
                dst[x] = median3(src[x - 1], src[x], src[x + 1]);
            dst[w - 1] = src[w - 1];
        }
        // The vertical pass reads the horizontal result in scratch. The top and bottom rows, which
        // lack a neighbour, are copied from that result; with h == 1 both copies write the same
        // row.
        std::memcpy(out, temp, w);
        for (size_t y = 1; y + 1 < h; ++y) {
            const uint8_t *below = temp + (y - 1) * w;
            const uint8_t *row = temp + y * w;
            const uint8_t *above = temp + (y + 1) * w;
            uint8_t *dst = out + y * w;
            for (size_t x = 0; x < w; ++x)
                dst[x] = median3(below[x], row[x], above[x]);
        }
        std::memcpy(out + (h - 1) * w, temp + (h - 1) * w, w);
        image.filtered = std::move(filtered);
    }
    image.pixels = image.filtered.get();
    return 1;
}

}  // namespace quorvex
