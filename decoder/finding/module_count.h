// The module count of a large symbol from its timing walk: the legs'
// highest counts, their lines' grey profiles counted again, and the count
// snapped onto the sizes the walk can tell apart.
#pragma once

#include <cstdint>

#include "bar_walk.h"
#include "gray_image.h"

namespace quorvex {

// The walk's module count, before the legs are reconciled.
int moduleCount(const Walk &walk, const GrayImage &image);

// The stages of the module count, exposed for their own tests.

// A counted module number snapped onto the sizes the walk can tell apart.
int snapModuleCount(int count);
// Bar pairs found overrule a count too small to have that many.
int correctForBarPairs(int count, int pairs);
// Legs whose highest counts differ by more than 10: the smaller count, even,
// rounded down to a multiple of 8 above 63 or of 4 above 31. Else unchanged.
int reconcileLegCounts(int count, int highestFirst, int highestSecond);
// Transitions of a grey profile binarised by Otsu's threshold, refined in a
// window of four samples each side.
int profileTransitions(const uint8_t *profile, int length);

}  // namespace quorvex
