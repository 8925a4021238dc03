// The second look at a picture the first pass could not read: further views
// of the same pixels, each read by the same stages, tried in a fixed order
// until one gives a symbol. A reading found this way is accepted only when
// error correction had clearly more room than it used, so that blank tubes,
// damaged codes and noise, seen in many ways, still give nothing.
#pragma once

#include <cstdint>

#include "gray_image.h"
#include "quorvex.h"

namespace quorvex {

enum class Looks {
    kFirstOnly,      // the reading stages as they stand, nothing more
    kFirstAndSecond  // and the second look when they give nothing
};

// A second-look reading stands only if no Reed–Solomon block used more than
// this share (percent) of its correction capacity: 2 × errors + erasures at
// most two thirds of the block's check codewords (one error of a 10 × 10
// symbol's two, two of a 12 × 12's three, four of a 16 × 16's six). On the
// vial corpora every reading the views gave was right at any share (1,169
// readings, 136 of them above two thirds), and none came from a position
// without a readable code; the third kept back is the margin.
inline constexpr int kSecondLookMaxErrataLoad = 67;

// Tracing steps each view may spend, besides one per four pixels of the
// view: on pictures without a code, stretched contrast turns sensor noise
// into edges everywhere, and the views would spend the whole call's budget.
// Measured on the vial corpora: with this bound the views read one standard
// position and about 2 % of the hard ones fewer than with the call's whole
// budget, at three quarters of the cost.
inline constexpr int64_t kSecondLookTraceSteps = 16'384;

// Pictures larger than this (a 600 dpi position is about 300 × 300) get no
// second look: its views would multiply the cost of a whole-scan search.
inline constexpr uint64_t kSecondLookMaxPixels = 1'000'000;

// Reads `source` (its original plane; nothing of it is changed) through the
// views in turn. On success fills `result` as a decoded memory call does,
// corners in the source's pixels, and returns 1; otherwise leaves `result`
// as it was and returns 0. The grey levels kept across calls are as before.
int secondLook(const GrayImage &source, DecodeResult &result);

}  // namespace quorvex
