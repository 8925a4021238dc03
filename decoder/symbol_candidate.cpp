/*
 * Sets up, frees and clears candidate records, and maps points through their 3 × 3 frame matrices.
 * createCandidate zero-fills without freeing, so a candidate that owns buffers must go through
 * releaseCandidate or resetCandidate first.
 */
#include "symbol_candidate.h"

#include <cstdlib>
#include <cstring>

namespace quorvex {

void createCandidate(SymbolCandidate &candidate, const FinderStatistics &finder)
{
    std::memset(&candidate, 0, sizeof candidate);
    candidate.finder = finder;
    candidate.scaleX = 1.0f;
    candidate.scaleY = 1.0f;
    // The right and top edges start at 100, the square frame's far sides.
    candidate.rightEdgeAt0 = 100.0f;
    candidate.rightEdgeAt100 = 100.0f;
    candidate.topEdgeAt0 = 100.0f;
    candidate.topEdgeAt100 = 100.0f;
    rebuildMatrices(candidate);
}

void releaseCandidate(SymbolCandidate &candidate)
{
    std::free(candidate.moduleMatrix);
    std::free(candidate.codewords);
    std::free(candidate.message);
    std::free(candidate.erasures);
    std::free(candidate.rowLines);
    std::free(candidate.columnLines);
    // Pointers are cleared after freeing, so a second release or a later reset frees nothing
    // again.
    candidate.moduleMatrix = nullptr;
    candidate.codewords = nullptr;
    candidate.message = nullptr;
    candidate.erasures = nullptr;
    candidate.rowLines = nullptr;
    candidate.columnLines = nullptr;
}

void resetCandidate(SymbolCandidate &candidate)
{
    // Releasing comes first, because zero-filling first would lose the owned pointers.
    releaseCandidate(candidate);
    std::memset(&candidate, 0, sizeof candidate);
}

void rebuildMatrices(SymbolCandidate &candidate)
{
    // The projective frame arrives with the reading stages; identity until then.
    constexpr Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    candidate.imageToSymbol = identity;
    candidate.symbolToImage = identity;
}

Point mapPoint(const Matrix3 &matrix, Point p)
{
    const float *m = matrix.m;
    // This is a row-vector product: m[6] and m[7] translate, and m[2] and m[5] feed the projective
    // divisor.
    float x = m[0] * p.x + m[3] * p.y + m[6];
    float y = m[1] * p.x + m[4] * p.y + m[7];
    const float w = m[2] * p.x + m[5] * p.y + m[8];
    // When w is near zero, the point is returned undivided.
    if (w > kEpsilon || w < -kEpsilon) {
        x /= w;
        y /= w;
    }
    return {x, y};
}

}  // namespace quorvex
