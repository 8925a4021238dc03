// The general picture loader behind QuorvexImage1's half-size retry: any BMP,
// JPEG or PNG recognised by content, whatever the file name.
#pragma once

#include <cstdint>

#include "gray_image.h"

namespace quorvex {

// Top-down rows of R, G, B bytes; rgb is malloc'ed and owned.
struct RgbPicture {
    uint32_t width;
    uint32_t height;
    uint8_t *rgb;
};

void releasePicture(RgbPicture &picture);

// Returns 1 when the file is a BMP, JPEG or PNG picture this loader decodes.
// `picture` is pure output: it is overwritten, and left empty on failure.
int loadPicture(const char *path, RgbPicture &picture);

// Nearest-neighbour resample to (width / 2, height / 2); 0 when a half is empty
// or memory runs out. `output` is overwritten, and left empty on failure.
int halvePicture(const RgbPicture &input, RgbPicture &output);

// The grey working image of the picture, pixel for pixel what the BMP reader
// makes of a 24-bit BMP file of it. Returns 1 when loaded; on failure the
// image holds no plane.
int readPicture(GrayImage &image, const RgbPicture &picture);

}  // namespace quorvex
