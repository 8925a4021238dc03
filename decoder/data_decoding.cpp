#include "data_decoding.h"

namespace quorvex {

void decodeDataCodewords(SymbolCandidate &)
{
    // arrives with the reading stages
}

}  // namespace quorvex
