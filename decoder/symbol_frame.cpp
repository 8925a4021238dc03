/*
 * Stores a candidate's four corners in the decode context in a fixed order: the origin, then the
 * images of (0,100), (100,0) and (100,100) under symbolToImage.
 */
#include "symbol_frame.h"

namespace quorvex {

int buildFrameFromLegs(SymbolCandidate &, const LegTracer &, const LegTracer &)
{
    return 0;  // arrives with the reading stages
}

void storeCornerPoints(const SymbolCandidate &candidate, DecodeContext &context)
{
    // Corner 0 is the origin itself, not mapped through the frame.
    context.corners[0] = candidate.origin;
    context.corners[1] = mapPoint(candidate.symbolToImage, {0.0f, 100.0f});
    context.corners[2] = mapPoint(candidate.symbolToImage, {100.0f, 0.0f});
    context.corners[3] = mapPoint(candidate.symbolToImage, {100.0f, 100.0f});
}

}  // namespace quorvex
