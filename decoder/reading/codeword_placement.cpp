#include "codeword_placement.h"

#include <cstdint>

namespace quorvex {

namespace {

// Module flag bits of the mapping matrix.
constexpr uint8_t kLight = 1;
constexpr uint8_t kVisited = 4;
constexpr uint8_t kUnreadable = 8;

struct Placement {
    uint8_t *matrix;
    int nrow;
    int ncol;
    uint8_t *codewords;
    int codewordCount;  // D + E: the stream and the erasure list hold this many
    uint16_t *erasures;
    int32_t *erasureCount;
};

// Reads one module into bit `bit` (1 = most significant) of codeword k.
void readModule(Placement &p, int row, int col, int k, int bit)
{
    if (row < 0) {
        row += p.nrow;
        col += 4 - ((p.nrow + 4) % 8);
    }
    if (col < 0) {
        col += p.ncol;
        row += 4 - ((p.ncol + 4) % 8);
    }
    // Unreachable for the ECC200 sizes; keeps a malformed candidate in bounds.
    if (row < 0 || row >= p.nrow || col < 0 || col >= p.ncol)
        return;
    uint8_t &module = p.matrix[row * p.ncol + col];
    module |= kVisited;
    if (k >= p.codewordCount)
        return;
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit - 1));
    if (module & kLight)
        p.codewords[k] &= static_cast<uint8_t>(~mask);
    else
        p.codewords[k] |= mask;
    if (module & kUnreadable) {
        // k never decreases, so a duplicate can only be the last entry.
        const int32_t count = *p.erasureCount;
        if (count < p.codewordCount && (count == 0 || p.erasures[count - 1] != k)) {
            p.erasures[count] = static_cast<uint16_t>(k);
            *p.erasureCount = count + 1;
        }
    }
}

// The standard's eight-module codeword shape anchored at (row, col).
void readUtah(Placement &p, int row, int col, int k)
{
    readModule(p, row - 2, col - 2, k, 1);
    readModule(p, row - 2, col - 1, k, 2);
    readModule(p, row - 1, col - 2, k, 3);
    readModule(p, row - 1, col - 1, k, 4);
    readModule(p, row - 1, col, k, 5);
    readModule(p, row, col - 2, k, 6);
    readModule(p, row, col - 1, k, 7);
    readModule(p, row, col, k, 8);
}

void readCorner1(Placement &p, int k)
{
    const int r = p.nrow, c = p.ncol;
    readModule(p, r - 1, 0, k, 1);
    readModule(p, r - 1, 1, k, 2);
    readModule(p, r - 1, 2, k, 3);
    readModule(p, 0, c - 2, k, 4);
    readModule(p, 0, c - 1, k, 5);
    readModule(p, 1, c - 1, k, 6);
    readModule(p, 2, c - 1, k, 7);
    readModule(p, 3, c - 1, k, 8);
}

void readCorner2(Placement &p, int k)
{
    const int r = p.nrow, c = p.ncol;
    readModule(p, r - 3, 0, k, 1);
    readModule(p, r - 2, 0, k, 2);
    readModule(p, r - 1, 0, k, 3);
    readModule(p, 0, c - 4, k, 4);
    readModule(p, 0, c - 3, k, 5);
    readModule(p, 0, c - 2, k, 6);
    readModule(p, 0, c - 1, k, 7);
    readModule(p, 1, c - 1, k, 8);
}

void readCorner3(Placement &p, int k)
{
    const int r = p.nrow, c = p.ncol;
    readModule(p, r - 3, 0, k, 1);
    readModule(p, r - 2, 0, k, 2);
    readModule(p, r - 1, 0, k, 3);
    readModule(p, 0, c - 2, k, 4);
    readModule(p, 0, c - 1, k, 5);
    readModule(p, 1, c - 1, k, 6);
    readModule(p, 2, c - 1, k, 7);
    readModule(p, 3, c - 1, k, 8);
}

void readCorner4(Placement &p, int k)
{
    const int r = p.nrow, c = p.ncol;
    readModule(p, r - 1, 0, k, 1);
    readModule(p, r - 1, c - 1, k, 2);
    readModule(p, 0, c - 3, k, 3);
    readModule(p, 0, c - 2, k, 4);
    readModule(p, 0, c - 1, k, 5);
    readModule(p, 1, c - 3, k, 6);
    readModule(p, 1, c - 2, k, 7);
    readModule(p, 1, c - 1, k, 8);
}

// Whether a utah shape may be anchored at (row, col): the anchor is in the
// matrix (always so for the ECC200 sizes) and not yet visited.
bool anchorFree(const Placement &p, int row, int col)
{
    if (row < 0 || row >= p.nrow || col < 0 || col >= p.ncol)
        return false;
    return (p.matrix[row * p.ncol + col] & kVisited) == 0;
}

}  // namespace

int placeCodewords(SymbolCandidate &candidate)
{
    if (candidate.moduleMatrix.empty() || candidate.codewords.empty() || candidate.erasures.empty())
        return 0;
    Placement p{candidate.moduleMatrix.data(), candidate.mappingRows, candidate.mappingColumns,
                candidate.codewords.data(),    candidate.totalCodewords, candidate.erasures.data(),
                &candidate.erasureCount};
    if (p.nrow < 4 || p.ncol < 4 || p.nrow * p.ncol > candidate.moduleMatrixBytes)
        return 0;

    int k = 0;
    int row = 4;
    int col = 0;
    do {
        if (row == p.nrow && col == 0)
            readCorner1(p, k++);
        if (row == p.nrow - 2 && col == 0 && p.ncol % 4 != 0)
            readCorner2(p, k++);
        if (row == p.nrow - 2 && col == 0 && p.ncol % 8 == 4)
            readCorner3(p, k++);
        if (row == p.nrow + 4 && col == 2 && p.ncol % 8 == 0)
            readCorner4(p, k++);
        // Up and to the right.
        do {
            if (row < p.nrow && col >= 0 && anchorFree(p, row, col))
                readUtah(p, row, col, k++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < p.ncol);
        row += 1;
        col += 3;
        // Down and to the left.
        do {
            if (row >= 0 && col < p.ncol && anchorFree(p, row, col))
                readUtah(p, row, col, k++);
            row += 2;
            col -= 2;
        } while (row < p.nrow && col >= 0);
        row += 3;
        col += 1;
    } while (row < p.nrow || col < p.ncol);
    // The fixed lower-right pattern of sizes that are not a multiple of eight carries no data.
    return k;
}

}  // namespace quorvex
