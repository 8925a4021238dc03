// Data codewords to message bytes.
#pragma once

#include "symbol_candidate.h"

namespace quorvex {

void decodeDataCodewords(SymbolCandidate &candidate);

}  // namespace quorvex
