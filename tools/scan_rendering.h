// How the flatbed sees the scene: each pixel integrates the scene over its
// area, every tube bottom has its own focus, then the scanner's optics, lamp
// fall-off and sensor noise.
#pragma once

#include <QImage>

#include <cstdint>

#include "rack_scene.h"

namespace sample_scan {

// The whole bed at `pixelsPerMm`; `seed` draws the noise. Same arguments,
// same pixels.
QImage renderScan(const Scene &scene, double pixelsPerMm, uint64_t seed);

}  // namespace sample_scan
