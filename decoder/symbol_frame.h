// The symbol frame from a pair of traced finder legs, and the corner points.
#pragma once

#include "decode_context.h"
#include "leg_tracing.h"
#include "symbol_candidate.h"

namespace quorvex {

// Fills origin, axis ends, lengths and the affine frame; 1 on success.
int buildFrameFromLegs(SymbolCandidate &candidate, const LegTracer &a, const LegTracer &b);

// Writes the origin and the images of (0, 100), (100, 0), (100, 100) into the context.
void storeCornerPoints(const SymbolCandidate &candidate, DecodeContext &context);

}  // namespace quorvex
