/*
 * Converts template millimetres into pixel regions of a scan and checks that regions and positions
 * have a usable size and lie on the image. It also copies regions out with black keyed to white.
 * The checks run before ColourKeyedCopy, so copying never allocates an oversized image.
 */
#include "box_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

long long RoundHalfAway(long double value)
{
    if (!std::isfinite(value))
        return 0;
    // Far beyond any pixel count; keeps the conversion defined.
    constexpr long double kLimit = 4.0e18L;
    value = std::clamp(value, -kLimit, kLimit);
    char digits[64];
    // Printing to 18 significant digits (one before the point, 17 after) drops the last bits of
    // extended precision before llround rounds halves away from zero.
    std::snprintf(digits, sizeof digits, "%.17Le", value);
    return std::llround(std::strtold(digits, nullptr));
}

BoxRegion BoxRegionOf(int imageWidth, int imageHeight, int topMm, int leftMm, int widthMm, int heightMm)
{
    // The sums are integers; the division by the bed comes before the
    // product with the image size.
    const long double w = imageWidth;
    const long double h = imageHeight;
    const long long right = static_cast<long long>(leftMm) + widthMm;
    const long long bottom = static_cast<long long>(topMm) + heightMm;
    BoxRegion region;
    // Example: on a 2160-pixel-wide scan, left 54 mm and width 108 mm give Left = 2160 × 54/216 =
    // 540 and Right = 2160 × 162/216 = 1620.
    region.Left = RoundHalfAway(w * (static_cast<long double>(leftMm) / kBedWidthMm));
    region.Top = RoundHalfAway(h * (static_cast<long double>(topMm) / kBedHeightMm));
    region.Right = RoundHalfAway(w * (static_cast<long double>(right) / kBedWidthMm));
    region.Bottom = RoundHalfAway(h * (static_cast<long double>(bottom) / kBedHeightMm));
    return region;
}

bool ImageSizeAllowed(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide
           && width * height <= kMaximumImagePixels;
}

int CellSize(int extent, int count)
{
    // Example: extent 100 and count 8 gives 12.5, which rounds to 13.
    return static_cast<int>(RoundHalfAway(static_cast<long double>(extent) / count));
}

bool RegionTouchesImage(int imageWidth, int imageHeight, const BoxRegion &region)
{
    return region.Right > 0 && region.Bottom > 0 && region.Left < imageWidth && region.Top < imageHeight
           && region.Width() > 0 && region.Height() > 0;
}

bool EveryPositionTouchesImage(int imageWidth, int imageHeight, const BoxRegion &region, int rows,
                               int columns, int cellWidth, int cellHeight)
{
    if (rows <= 0 || columns <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return false;
    // The first and the last strip and row decide: the others lie between.
    const long long lastLeft = region.Left + static_cast<long long>(columns - 1) * cellWidth;
    const long long lastTop = region.Top + static_cast<long long>(rows - 1) * cellHeight;
    // Left edges are region.Left + k × cellWidth for k from 0 to columns - 1. The first position
    // must end right of 0, and the last must start before the image's width; rows are checked the
    // same way.
    return region.Left + cellWidth > 0 && lastLeft < imageWidth && region.Top + cellHeight > 0
           && lastTop < imageHeight;
}

int PositionNumber(int row, int column, int columns)
{
    // Example: row 1, column 2 in a 12-column box gives 1 × 12 + 2 + 1 = 15.
    return row * columns + column + 1;
}

QRect PositionRect(int row, int column, int columns, int cellWidth, int cellHeight)
{
    // Column 0 is the rightmost strip: with 12 columns, column 0 starts at x = 11 × cellWidth.
    const int strip = columns - 1 - column;
    return QRect(strip * cellWidth, row * cellHeight, cellWidth, cellHeight);
}

void ColourKeyedCopy(const QImage &source, long long left, long long top, QImage &destination)
{
    constexpr QRgb kWhite = 0xFFFFFFFFu;
    const long long sourceWidth = source.width();
    const long long sourceHeight = source.height();
    const int width = destination.width();
    for (int y = 0; y < destination.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(destination.scanLine(y));
        const long long sy = top + y;
        if (sy < 0 || sy >= sourceHeight) {
            std::fill(out, out + width, kWhite);
            continue;
        }
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(static_cast<int>(sy)));
        // The part of the row that lies inside the source.
        const long long first = std::clamp<long long>(-left, 0, width);
        // first is the number of destination pixels left of the source, and last stops where the
        // source ends, never below first. Example: left -3, width 10 and source width 5 give first
        // 3 and last 8.
        const long long last = std::clamp<long long>(sourceWidth - left, first, width);
        std::fill(out, out + first, kWhite);
        for (long long x = first; x < last; ++x) {
            const QRgb pixel = in[left + x];
            // Only pure black (RGB zero, any alpha) becomes white; every other pixel is made
            // opaque.
            out[x] = (pixel & 0x00FFFFFFu) == 0 ? kWhite : (pixel | 0xFF000000u);
        }
        std::fill(out + last, out + width, kWhite);
    }
}

QImage ColourKeyedCopy(const QImage &source, const BoxRegion &region)
{
    if (!ImageSizeAllowed(region.Width(), region.Height()))
        return QImage();
    QImage copy(static_cast<int>(region.Width()), static_cast<int>(region.Height()), QImage::Format_RGB32);
    if (copy.isNull())
        return QImage();
    ColourKeyedCopy(source, region.Left, region.Top, copy);
    return copy;
}
