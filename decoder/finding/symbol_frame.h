// The symbol frame from a pair of traced finder legs, and the corner points.
#pragma once

#include "decode_context.h"
#include "leg_tracing.h"
#include "symbol_candidate.h"

namespace quorvex {

// Fills origin, axis ends, lengths and the affine frame; 1 on success.
int buildFrameFromLegs(SymbolCandidate &candidate, const LegTracer &a, const LegTracer &b);

// The same in two halves: the L from the legs alone (false when they make
// none), then the frame on the candidate (0 when the far ends do not map onto
// the positive axes). Callers can so skip preparing a candidate for legs that
// frame nothing.
struct FrameGeometry {
    Point origin;
    Point p;  // second axis end
    Point q;  // first axis end
    float lengthP;
    float lengthQ;
};
bool frameGeometry(const LegTracer &a, const LegTracer &b, FrameGeometry &geometry);
int applyFrame(SymbolCandidate &candidate, const FrameGeometry &geometry);

// Writes the origin and the images of (0, 100), (100, 0), (100, 100) into the context.
void storeCornerPoints(const SymbolCandidate &candidate, DecodeContext &context);

}  // namespace quorvex
