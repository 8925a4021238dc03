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

float pixelAt(const GrayImage &image, int x, int y)
{
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= image.width ||
        static_cast<uint32_t>(y) >= image.height)
        return 0.0f;
    return image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)];
}

}  // namespace quorvex
