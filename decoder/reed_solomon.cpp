#include "reed_solomon.h"

namespace quorvex {

int correctCodewords(SymbolCandidate &)
{
    return 0;  // arrives with the reading stages
}

}  // namespace quorvex
