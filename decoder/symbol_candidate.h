// One possible symbol, from its finder legs to its decoded message.
#pragma once

#include <cstdint>

#include "finder_statistics.h"
#include "geometry.h"

namespace quorvex {

// A fitted module row or column of a large symbol.
struct GridLine {
    Point point;
    Point direction;
};

struct SymbolCandidate {
    Point origin;         // the finder corner
    Point secondAxisEnd;  // maps to (0, 100)
    Point firstAxisEnd;   // maps to (100, 0)
    float secondAxisLength;
    float firstAxisLength;
    FinderStatistics finder;

    // Frame parameters; F and G are rebuilt from them after every change.
    float tx, ty;
    float shearXByY, shearYByX;
    float scaleX, scaleY;
    float rightEdgeAt0, rightEdgeAt100;  // x of the right edge at y = 0 and y = 100
    float topEdgeAt0, topEdgeAt100;      // y of the top edge at x = 0 and x = 100
    float rotationA, rotationC;
    uint8_t rotated;
    Matrix3 imageToSymbol;  // F
    Matrix3 symbolToImage;  // G

    Point topRunStart, topRunEnd;
    Point rightRunStart, rightRunEnd;
    float longestTopRun;

    int32_t timingModuleCount;  // 0 when the timing walk gave none

    int32_t sizeIndex;
    int32_t regionCount;
    int32_t mappingRows;
    int32_t mappingColumns;
    int32_t moduleMatrixBytes;
    int32_t totalCodewords;
    int32_t messageCapacity;
    int32_t messageLength;
    uint8_t *moduleMatrix;  // owned
    uint8_t *codewords;     // owned
    uint8_t *message;       // owned
    uint16_t *erasures;     // owned
    int32_t erasureCount;
    GridLine *rowLines;     // owned
    GridLine *columnLines;  // owned
    int32_t gridLineCount;

    int32_t status;  // 2: rejected for want of structure, or a duplicate
    int32_t correctedCount;
    // Share of the correction capacity the busiest block used, in percent:
    // 100 × (2 × errors + erasures) / check codewords of the block.
    int32_t errataLoad;
};

// Zero-fills the record, copies the finder statistics, sets the frame defaults
// and builds F and G.
void createCandidate(SymbolCandidate &candidate, const FinderStatistics &finder);
// Frees every owned buffer that is set and clears its pointer.
void releaseCandidate(SymbolCandidate &candidate);
// Releases and zero-fills.
void resetCandidate(SymbolCandidate &candidate);
// Recomputes F and G from the frame parameters.
void rebuildMatrices(SymbolCandidate &candidate);
Point mapPoint(const Matrix3 &matrix, Point p);

// Row-vector convention: multiply(a, b) applies a first.
Matrix3 multiply(const Matrix3 &a, const Matrix3 &b);
// Adjugate over determinant; the identity for a (near) singular matrix.
Matrix3 inverse(const Matrix3 &a);
// Keystones that move the far edge y = p (at x = 0) … q (at x = 100) onto y = 100,
// and x = p (at y = 0) … q (at y = 100) onto x = 100.
Matrix3 keystoneY(float p, float q);
Matrix3 keystoneX(float p, float q);

}  // namespace quorvex
