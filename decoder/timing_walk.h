// The timing walk of symbols with alignment patterns (32 modules and more).
#pragma once

#include <cstdint>

#include "decode_context.h"
#include "symbol_candidate.h"

namespace quorvex {

// 1 when the candidate now carries a module count and its grid lines; on
// failure the candidate has neither, and status 2 when it showed no structure.
int walkTiming(SymbolCandidate &candidate, DecodeContext &context);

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
