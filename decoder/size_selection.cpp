#include "size_selection.h"

namespace quorvex {

int estimateModuleCount(const SymbolCandidate &candidate, EstimateAxis)
{
    return candidate.timingModuleCount;  // far-edge estimates arrive with the reading stages
}

int selectSize(SymbolCandidate &, DecodeContext &)
{
    return 0;
}

}  // namespace quorvex
