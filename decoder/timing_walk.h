// The timing walk of symbols with alignment patterns (32 modules and more).
#pragma once

#include "decode_context.h"
#include "symbol_candidate.h"

namespace quorvex {

// 1 when the candidate now carries a module count and its grid lines; on
// failure the candidate has neither, and status 2 when it showed no structure.
int walkTiming(SymbolCandidate &candidate, DecodeContext &context);

}  // namespace quorvex
