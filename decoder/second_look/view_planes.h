// The second look's views: each makes a new grey plane from the pixels of a
// picture that the first pass could not read. The source is never changed;
// the view owns its plane. Each returns 1, or 0 when the view cannot be made
// (no memory, too large) and then leaves `view` without a plane.
#pragma once

#include <cstdlib>

#include "gray_image.h"
#include "malloc_block.h"

namespace quorvex {

// A malloc'ed plane (what adoptPlane takes), freed unless released.
using PlaneBuffer = MallocBlock<uint8_t>;
inline PlaneBuffer newPlane(size_t bytes) { return PlaneBuffer(static_cast<uint8_t *>(std::malloc(bytes))); }

// Each pixel stretched by the mean and spread of its neighbourhood of side
// 2 × radius + 1, so that a faint mark spans the whole grey range.
int normaliseLocalContrast(const GrayImage &source, int radius, GrayImage &view);

// Mean over a square of side 2 × radius + 1.
int smoothNoise(const GrayImage &source, int radius, GrayImage &view);

// Bilinear enlargement by an integer factor, for modules under two pixels.
int upsample(const GrayImage &source, int factor, GrayImage &view);

}  // namespace quorvex
