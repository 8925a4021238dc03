/*
 * Sends a path to the PNG, BMP or JPEG grey reader according to its last four characters.
 */
#include <cstring>

#include "image_readers.h"

namespace quorvex {

int readImageFileByExtension(GrayImage &image, const char *path)
{
    // Clears earlier planes first, so a refused path leaves the image without a plane.
    releaseImage(image);
    if (!path)
        return 0;
    const size_t length = std::strlen(path);
    if (length < 5)
        return 0;
    const char *ending = path + length - 4;
    const auto is = [ending](const char *candidate) {
        return std::memcmp(ending, candidate, 4) == 0;
    };
    if (is(".png") || is(".PNG"))
        return readPngFile(image, path);
    if (is(".bmp") || is(".BMP"))
        return readBmpFile(image, path);
    // The bare "jpeg" match covers paths such as "scan.jpeg", whose last four characters are
    // "jpeg".
    if (is(".jpg") || is(".JPG") || is("jpeg"))
        return readJpegFile(image, path);
    return 0;
}

}  // namespace quorvex
