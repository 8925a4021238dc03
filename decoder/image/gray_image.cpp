/*
 * Helpers for the life of a GrayImage's planes: adoptPlane installs a malloc'ed plane as the
 * original and active one, and useOriginal switches pixels back to it.
 */
#include "gray_image.h"

namespace quorvex {

void resetImage(GrayImage &image)
{
    image = GrayImage{};
}

void releaseImage(GrayImage &image)
{
    image.filtered.reset();
    image.original.reset();
    image.pixels = nullptr;
    image.searchFactor = 1;
}

void adoptPlane(GrayImage &image, uint8_t *plane, uint32_t width, uint32_t height)
{
    // Frees any earlier planes first, including a filtered one made from them.
    releaseImage(image);
    image.width = width;
    image.height = height;
    image.original.reset(plane);
    image.pixels = plane;
    image.searchFactor = 1;
}

int useOriginal(GrayImage &image)
{
    if (!image.original)
        return 0;
    image.pixels = image.original.get();
    return 1;
}

}  // namespace quorvex
