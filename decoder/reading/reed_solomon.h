// Reed–Solomon correction of the codeword stream over GF(256).
#pragma once

#include "symbol_candidate.h"

namespace quorvex {

// Corrects the stream in place and sets the corrected count; 1 on success.
int correctCodewords(SymbolCandidate &candidate);

}  // namespace quorvex
