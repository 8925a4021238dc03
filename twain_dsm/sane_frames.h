// Turning what sane_read delivered into a ScannedImage. Kept apart from the
// device calls so that hostile parameters can be tested without a device.
#pragma once

#include <sane/sane.h>
#include <cstdint>
#include <optional>
#include <vector>

#include "scanned_image.h"

struct SaneFrame {
    SANE_Parameters parameters{};
    std::vector<std::uint8_t> data;  // as read, bytes_per_line per line
};

// Largest scan taken in, in bytes read from the device.
constexpr std::uint64_t kMaxSaneBytes = std::uint64_t{1} << 30;

// Checks a frame's parameters: a known format, depth 1, 8 or 16, lines that
// hold their pixels, sizes within reason. lines may be -1 (not known yet).
bool SaneParametersUsable(const SANE_Parameters &parameters);

// The image of one grey or colour frame or of three single-colour frames.
// Grey depth 1 becomes black and white (SANE's 1 is black), grey 8 and 16
// grey, colour RGB; 16-bit samples keep their high byte. Only whole lines
// count. nullopt when the frames do not make one image.
std::optional<ScannedImage> AssembleSaneImage(const std::vector<SaneFrame> &frames, double dpi);
