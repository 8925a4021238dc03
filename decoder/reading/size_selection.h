// Module count estimates, size trials, sampling and the module matrix fill.
#pragma once

#include "decode_context.h"
#include "symbol_candidate.h"

namespace quorvex {

enum class EstimateAxis { kHorizontal, kVertical };

// Even module count from the far-edge runs, or the timing-walk count.
int estimateModuleCount(const SymbolCandidate &candidate, EstimateAxis axis);

// 1 when a size is verified and the candidate's module matrix and buffers are ready.
int selectSize(SymbolCandidate &candidate, DecodeContext &context);

}  // namespace quorvex
