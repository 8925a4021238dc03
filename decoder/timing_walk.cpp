#include "timing_walk.h"

namespace quorvex {

int walkTiming(SymbolCandidate &, DecodeContext &)
{
    return 0;  // arrives with the large-symbol support
}

}  // namespace quorvex
