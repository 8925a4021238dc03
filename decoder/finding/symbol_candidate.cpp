/*
 * Maps image points into a 100 × 100 symbol square and back. rebuildMatrices composes the frame
 * parameters on a SymbolCandidate into F (image to symbol) and G (symbol to image): translation,
 * optional rotation, two shears, scales and two keystones. G is built by inverting F's factors in
 * reverse order. Any change to those parameters needs a rebuild before mapPoint gives current
 * results. Matrices are row-major and act on row vectors [x y 1].
 */
#include "symbol_candidate.h"

namespace quorvex {

void createCandidate(SymbolCandidate &candidate, const FinderStatistics &finder)
{
    candidate = SymbolCandidate{};
    candidate.finder = finder;
    candidate.scaleX = 1.0f;
    candidate.scaleY = 1.0f;
    // Edges at 100 make both keystones the identity, so F and G start as the identity.
    candidate.rightEdgeAt0 = 100.0f;
    candidate.rightEdgeAt100 = 100.0f;
    candidate.topEdgeAt0 = 100.0f;
    candidate.topEdgeAt100 = 100.0f;
    rebuildMatrices(candidate);
}

namespace {

constexpr Matrix3 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

Matrix3 translation(float tx, float ty)
{
    return {{1, 0, 0, 0, 1, 0, tx, ty, 1}};
}

Matrix3 scaling(float sx, float sy)
{
    return {{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
}

}  // namespace

Matrix3 multiply(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 c{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c.m[r * 3 + k] =
                a.m[r * 3] * b.m[k] + a.m[r * 3 + 1] * b.m[3 + k] + a.m[r * 3 + 2] * b.m[6 + k];
    return c;
}

Matrix3 inverse(const Matrix3 &a)
{
    const float *m = a.m;
    const float c0 = m[4] * m[8] - m[5] * m[7];
    const float c1 = m[5] * m[6] - m[3] * m[8];
    const float c2 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (det < kEpsilon && det > -kEpsilon)
        return kIdentity;
    const float f = 1.0f / det;
    return {{c0 * f, (m[2] * m[7] - m[1] * m[8]) * f, (m[1] * m[5] - m[2] * m[4]) * f,
             c1 * f, (m[0] * m[8] - m[2] * m[6]) * f, (m[2] * m[3] - m[0] * m[5]) * f,
             c2 * f, (m[1] * m[6] - m[0] * m[7]) * f, (m[0] * m[4] - m[1] * m[3]) * f}};
}

Matrix3 keystoneY(float p, float q)
{
    Matrix3 k = kIdentity;
    // Example: p = 80, q = 120 give m[0] = 1.5, m[4] = 1.25 and m[2] = 0.005, so (100, 120) maps
    // to (150, 150) with w = 1.5, which is (100, 100).
    k.m[0] = q / p;
    k.m[4] = 100.0f / p;
    k.m[2] = (q - p) / (100.0f * p);
    return k;
}

Matrix3 keystoneX(float p, float q)
{
    Matrix3 k = kIdentity;
    k.m[4] = q / p;
    k.m[0] = 100.0f / p;
    k.m[5] = (q - p) / (100.0f * p);
    return k;
}

void rebuildMatrices(SymbolCandidate &c)
{
    const Matrix3 shearX{{1, 0, 0, c.shearXByY, 1, 0, 0, 0, 1}};
    const Matrix3 shearY{{1, c.shearYByX, 0, 0, 1, 0, 0, 0, 1}};
    const Matrix3 ky = keystoneY(c.topEdgeAt0, c.topEdgeAt100);
    const Matrix3 kx = keystoneX(c.rightEdgeAt0, c.rightEdgeAt100);

    // F applies, in this order, translation, rotation, shear of x by y, shear of y by x, scale and
    // the two keystones.
    Matrix3 f = translation(c.tx, c.ty);
    if (c.rotated)
        f = multiply(f, Matrix3{{c.rotationC, c.rotationA, 0, -c.rotationA, c.rotationC, 0, 0, 0, 1}});
    f = multiply(f, shearX);
    f = multiply(f, shearY);
    f = multiply(f, scaling(c.scaleX, c.scaleY));
    f = multiply(f, ky);
    c.imageToSymbol = multiply(f, kx);

    const Matrix3 unshearX{{1, 0, 0, -c.shearXByY, 1, 0, 0, 0, 1}};
    const Matrix3 unshearY{{1, -c.shearYByX, 0, 0, 1, 0, 0, 0, 1}};
    // The rotation is undone by its transpose, which is its inverse only while rotationA² +
    // rotationC² = 1. scaleX and scaleY must be non-zero.
    Matrix3 g = multiply(inverse(kx), inverse(ky));
    g = multiply(g, scaling(1.0f / c.scaleX, 1.0f / c.scaleY));
    g = multiply(g, unshearY);
    g = multiply(g, unshearX);
    if (c.rotated)
        g = multiply(g, Matrix3{{c.rotationC, -c.rotationA, 0, c.rotationA, c.rotationC, 0, 0, 0, 1}});
    c.symbolToImage = multiply(g, translation(-c.tx, -c.ty));
}

Point mapPoint(const Matrix3 &matrix, Point p)
{
    const float *m = matrix.m;
    float x = m[0] * p.x + m[3] * p.y + m[6];
    float y = m[1] * p.x + m[4] * p.y + m[7];
    const float w = m[2] * p.x + m[5] * p.y + m[8];
    // When w is within kEpsilon of zero, the point is returned undivided.
    if (w > kEpsilon || w < -kEpsilon) {
        x /= w;
        y /= w;
    }
    return {x, y};
}

}  // namespace quorvex
