// Reading the codeword stream out of the module matrix.
#pragma once

#include "symbol_candidate.h"

namespace quorvex {

// Fills the codeword stream and erasure list; returns the codewords placed.
int placeCodewords(SymbolCandidate &candidate);

}  // namespace quorvex
