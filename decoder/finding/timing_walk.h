// The timing walk of symbols with alignment patterns (32 modules and more):
// the walk itself (bar_walk.h), the module count (module_count.h) and the
// grid (timing_grid.h), run for one candidate.
#pragma once

#include <cstdint>

#include "decode_context.h"
#include "module_count.h"
#include "symbol_candidate.h"

namespace quorvex {

enum class TimingWalkResult {
    kGridded,      // the candidate now carries a module count and its grid lines
    kNoGrid,       // it has neither; other stages may still frame it
    kNoStructure,  // neither, and no structure at all: the candidate is marked so
};

TimingWalkResult walkTiming(SymbolCandidate &candidate, DecodeContext &context);

}  // namespace quorvex
