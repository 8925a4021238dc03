#include "scan_rendering.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene_drawing.h"

namespace sample_scan {

namespace {

using Random = testing_support::SceneRandom;

// Red, green and blue as floats until the image is made, so that the blurs
// and the noise round only once.
struct Planes {
    int width = 0, height = 0;
    std::vector<float> c[3];
    void resize(int w, int h)
    {
        width = w;
        height = h;
        for (auto &plane : c)
            plane.assign(static_cast<size_t>(w) * h, 0.0f);
    }
    size_t at(int x, int y) const { return static_cast<size_t>(y) * width + x; }
};

std::vector<float> gaussianKernel(double sigma)
{
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[static_cast<size_t>(i + radius)] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float &k : kernel)
        k = static_cast<float>(k / sum);
    return kernel;
}

// Blurs the rectangle [x0, x1) x [y0, y1) of every plane in place; pixels
// outside the rectangle are read but not written. `mask`, when given,
// chooses how much of the blurred value replaces each pixel.
template <typename Mask>
void blurRegion(Planes &p, double sigma, int x0, int y0, int x1, int y1, Mask mask)
{
    if (sigma < 0.05)
        return;
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = static_cast<int>(kernel.size() / 2);
    const int ex0 = std::max(0, x0 - radius), ey0 = std::max(0, y0 - radius);
    const int ex1 = std::min(p.width, x1 + radius), ey1 = std::min(p.height, y1 + radius);
    const int w = ex1 - ex0, h = ey1 - ey0;
    std::vector<float> temp(static_cast<size_t>(w) * h);
    for (auto &plane : p.c) {
        // Horizontal pass over the extended rows, vertical pass into the rectangle.
        for (int y = ey0; y < ey1; ++y)
            for (int x = ex0; x < ex1; ++x) {
                float s = 0;
                for (int i = -radius; i <= radius; ++i)
                    s += kernel[static_cast<size_t>(i + radius)] * plane[p.at(std::clamp(x + i, 0, p.width - 1), y)];
                temp[static_cast<size_t>(y - ey0) * w + (x - ex0)] = s;
            }
        for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
                float s = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int yy = std::clamp(y + i, ey0, ey1 - 1);
                    s += kernel[static_cast<size_t>(i + radius)] * temp[static_cast<size_t>(yy - ey0) * w + (x - ex0)];
                }
                const float m = mask(x, y);
                float &out = plane[p.at(x, y)];
                out = out * (1 - m) + s * m;
            }
    }
}

void render(const Scene &scene, double pixelsPerMm, Planes &p, uint64_t seed)
{
    const int width = static_cast<int>(std::lround(kBedWidthMm * pixelsPerMm));
    const int height = static_cast<int>(std::lround(kBedHeightMm * pixelsPerMm));
    p.resize(width, height);
    // The sensor integrates over each pixel: more samples where codes are.
    auto nearTube = [&scene](double x, double y) {
        for (const Box &box : scene.boxes) {
            double bx = 0, by = 0;
            box.toBox(x, y, bx, by);
            if (scene.holeAt(box, bx, by))
                return true;
        }
        return false;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double cx = (x + 0.5) / pixelsPerMm, cy = (y + 0.5) / pixelsPerMm;
            const int n = nearTube(cx, cy) ? 4 : 2;
            double r = 0, g = 0, b = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Colour c = scene.colourAt((x + (sx + 0.5) / n) / pixelsPerMm, (y + (sy + 0.5) / n) / pixelsPerMm);
                    r += c.r, g += c.g, b += c.b;
                }
            const size_t i = p.at(x, y);
            p.c[0][i] = static_cast<float>(r / (n * n));
            p.c[1][i] = static_cast<float>(g / (n * n));
            p.c[2][i] = static_cast<float>(b / (n * n));
        }

    // Each tube bottom has its own focus: blur inside its hole.
    for (const Box &box : scene.boxes)
        for (const Hole &h : box.holes) {
            if (h.kind == Kind::kEmpty || h.focusBlurMm <= 0)
                continue;
            // The hole's centre on the bed.
            const double c = std::cos(box.turn), s = std::sin(box.turn);
            const double dx = h.holeX - box.centreX(), dy = h.holeY - box.centreY();
            const double hx = box.centreX() + box.shiftX + c * dx - s * dy;
            const double hy = box.centreY() + box.shiftY + s * dx + c * dy;
            const double radiusPx = h.holeRadius * pixelsPerMm;
            const int x0 = static_cast<int>(std::floor(hx * pixelsPerMm - radiusPx)) - 1;
            const int y0 = static_cast<int>(std::floor(hy * pixelsPerMm - radiusPx)) - 1;
            const int x1 = static_cast<int>(std::ceil(hx * pixelsPerMm + radiusPx)) + 1;
            const int y1 = static_cast<int>(std::ceil(hy * pixelsPerMm + radiusPx)) + 1;
            blurRegion(p, h.focusBlurMm * pixelsPerMm, x0, y0, x1, y1, [&](int x, int y) {
                const double d = std::hypot((x + 0.5) / pixelsPerMm - hx, (y + 0.5) / pixelsPerMm - hy);
                return static_cast<float>(std::clamp((h.holeRadius - d) / 0.3, 0.0, 1.0));
            });
        }

    // The scanner's optics over everything.
    blurRegion(p, 0.045 * pixelsPerMm, 0, 0, width, height, [](int, int) { return 1.0f; });

    // Lamp fall-off towards the bed's long edges, a faint drift along the
    // scan, and sensor noise.
    Random random(seed ^ 0xA5A5A5A5ull);
    for (int y = 0; y < height; ++y) {
        const double along = 1.0 + 0.01 * std::sin(y / pixelsPerMm / 40.0);
        for (int x = 0; x < width; ++x) {
            const double across = (x / pixelsPerMm - kBedWidthMm / 2) / (kBedWidthMm / 2);
            const double light = along * (1.0 - 0.05 * across * across);
            const size_t i = p.at(x, y);
            for (auto &plane : p.c)
                plane[i] = static_cast<float>(plane[i] * light + 2.5 * random.normal());
        }
    }
}

QImage toImage(const Planes &p)
{
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < p.width; ++x) {
            const size_t i = p.at(x, y);
            // Nothing comes out pure black: the workstation's cut treats that as white.
            auto level = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 6, 255); };
            row[x] = qRgb(level(p.c[0][i]), level(p.c[1][i]), level(p.c[2][i]));
        }
    }
    return image;
}

}  // namespace

QImage renderScan(const Scene &scene, double pixelsPerMm, uint64_t seed)
{
    Planes planes;
    render(scene, pixelsPerMm, planes, seed);
    return toImage(planes);
}

}  // namespace sample_scan
