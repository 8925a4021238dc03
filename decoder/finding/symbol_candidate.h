// One possible symbol, from its finder legs to its decoded message.
#pragma once

#include <cstdint>
#include <vector>

#include "finder_statistics.h"
#include "geometry.h"

namespace quorvex {

// A fitted module row or column of a large symbol.
struct GridLine {
    Point point;
    Point direction;
};

// Marks a candidate may carry between the stages of a pass.
enum class CandidateMark : uint8_t {
    kNone,
    kNoStructure,  // the timing walk saw no structure here (or at a near twin)
};

// A value type: copies own copies of the buffers. Everything starts zeroed.
struct SymbolCandidate {
    Point origin{};         // the finder corner
    Point secondAxisEnd{};  // maps to (0, 100)
    Point firstAxisEnd{};   // maps to (100, 0)
    float secondAxisLength = 0.0f;
    float firstAxisLength = 0.0f;
    FinderStatistics finder{};

    // Frame parameters; F and G are rebuilt from them after every change.
    float tx = 0.0f, ty = 0.0f;
    float shearXByY = 0.0f, shearYByX = 0.0f;
    float scaleX = 0.0f, scaleY = 0.0f;
    float rightEdgeAt0 = 0.0f, rightEdgeAt100 = 0.0f;  // x of the right edge at y = 0 and y = 100
    float topEdgeAt0 = 0.0f, topEdgeAt100 = 0.0f;      // y of the top edge at x = 0 and x = 100
    float rotationA = 0.0f, rotationC = 0.0f;
    uint8_t rotated = 0;
    Matrix3 imageToSymbol{};  // F
    Matrix3 symbolToImage{};  // G

    Point topRunStart{}, topRunEnd{};
    Point rightRunStart{}, rightRunEnd{};
    float longestTopRun = 0.0f;

    int32_t timingModuleCount = 0;  // 0 when the timing walk gave none

    int32_t sizeIndex = 0;
    int32_t regionCount = 0;
    int32_t mappingRows = 0;
    int32_t mappingColumns = 0;
    int32_t moduleMatrixBytes = 0;
    int32_t totalCodewords = 0;
    int32_t messageCapacity = 0;
    int32_t messageLength = 0;
    // Sized by the size trial (the message to messageCapacity; messageLength
    // bytes of it are the message).
    std::vector<uint8_t> moduleMatrix;
    std::vector<uint8_t> codewords;
    std::vector<uint8_t> message;
    std::vector<uint16_t> erasures;
    int32_t erasureCount = 0;
    // One per module row and column (and one spare), from the timing grid.
    std::vector<GridLine> rowLines;
    std::vector<GridLine> columnLines;
    int32_t gridLineCount = 0;

    CandidateMark mark = CandidateMark::kNone;
    int32_t correctedCount = 0;
    // Share of the correction capacity the busiest block used, in percent:
    // 100 × (2 × errors + erasures) / check codewords of the block.
    int32_t errataLoad = 0;
};

// Starts the record afresh: zeroed, with the finder statistics, the frame
// defaults, and F and G built.
void createCandidate(SymbolCandidate &candidate, const FinderStatistics &finder);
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
