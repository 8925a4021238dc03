/*
 * Keeps a GrayImage's planes: `pixels` points at `original` or `filtered`, both released with
 * free. adoptPlane takes ownership of a plane after releasing the old ones, and useOriginal points
 * `pixels` back at the original.
 */
#include "gray_image.h"

#include <cstdlib>

namespace quorvex {

void resetImage(GrayImage &image)
{
    image.searchFactor = 1;
    image.width = 0;
    image.height = 0;
    image.pixels = nullptr;
    image.original = nullptr;
    image.filtered = nullptr;
}

void releaseImage(GrayImage &image)
{
    std::free(image.filtered);
    std::free(image.original);
    image.filtered = nullptr;
    image.original = nullptr;
    image.pixels = nullptr;
    image.searchFactor = 1;
}

void adoptPlane(GrayImage &image, uint8_t *plane, uint32_t width, uint32_t height)
{
    // The adopted plane will later be passed to std::free, so it must come from the malloc family.
    releaseImage(image);
    image.width = width;
    image.height = height;
    image.original = plane;
    image.pixels = plane;
    image.searchFactor = 1;
}

int useOriginal(GrayImage &image)
{
    if (!image.original)
        return 0;
    image.pixels = image.original;
    return 1;
}

}  // namespace quorvex
