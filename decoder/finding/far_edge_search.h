// Searches along the two far edges that carry the timing pattern; they bend
// the frame so that those edges land on 100 and measure the timing period.
#pragma once

#include "decode_context.h"
#include "symbol_candidate.h"

namespace quorvex {

int searchTopEdge(SymbolCandidate &candidate, DecodeContext &context);
int searchRightEdge(SymbolCandidate &candidate, DecodeContext &context);

// Grey statistics of the last top-edge walk that got past its run check,
// kept across calls: the rescue re-scan retries a candidate with them.
struct TopEdgeContrast {
    float minimum;
    float maximum;
    float mid;
};
TopEdgeContrast lastTopEdgeContrast();
// Puts back levels saved before a reading whose walks must not count (the
// second look), so that the next call starts as it would have without it.
void restoreTopEdgeContrast(const TopEdgeContrast &levels);

}  // namespace quorvex
