// Readers that fill a GrayImage from a file or a BMP file image in memory.
// Each returns 1 when loaded, 0 when not; on failure the image holds no plane.
#pragma once

#include <cstddef>

#include "gray_image.h"
#include "quorvex.h"

namespace quorvex {

int readBmpFile(GrayImage &image, const char *path);
int readPngFile(GrayImage &image, const char *path);
int readJpegFile(GrayImage &image, const char *path);
int readBmpMemory(GrayImage &image, const uint8_t *block, int64_t length);
int readBmpMemoryCropped(GrayImage &image, const uint8_t *block, int64_t length,
                         const CropRect &rect);

// Picks the reader by the path's last four characters (case-sensitive);
// returns 0 without reading for any other ending or a path shorter than five.
int readImageFileByExtension(GrayImage &image, const char *path);

}  // namespace quorvex
