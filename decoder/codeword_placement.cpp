#include "codeword_placement.h"

namespace quorvex {

int placeCodewords(SymbolCandidate &)
{
    return 0;  // arrives with the reading stages
}

}  // namespace quorvex
