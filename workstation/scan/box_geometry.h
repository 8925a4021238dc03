// Where the boxes and their vial positions lie in a scan: box regions cut by
// millimetres on the scan bed, positions cut by rows and columns, and the
// colour-keyed copy that does both cuts.
#pragma once

#include <QImage>
#include <QRect>

// The whole scanned image covers this bed, whatever its size in pixels.
inline constexpr int kBedWidthMm = 216;
inline constexpr int kBedHeightMm = 297;

// A box image or a position image larger than this is refused: the template
// values come from an editable file.
inline constexpr int kMaximumImageSide = 32767;
inline constexpr long long kMaximumImagePixels = 1LL << 25;

// A box of more positions than this is refused: the counts come from a
// settings file that may hold anything.
inline constexpr long long kMaximumPositions = 65536;
// At least one row and one column, and no more positions than that: a
// template whose box cannot be shown is broken, not a box.
constexpr bool GridSizeAllowed(int rows, int columns)
{
    return rows >= 1 && columns >= 1 && static_cast<long long>(rows) * columns <= kMaximumPositions;
}

// To the nearest integer, halves away from zero, the way a value formatted
// with the pattern "0" is rounded: to 18 significant digits first, so that
// 430.49999999999999997 (1134 x 82/216 in extended precision) gives 431.
long long RoundHalfAway(long double value);

// Pixel edges of a box region; right and bottom exclusive.
struct BoxRegion {
    long long Left = 0;
    long long Top = 0;
    long long Right = 0;
    long long Bottom = 0;
    long long Width() const { return Right - Left; }
    long long Height() const { return Bottom - Top; }
    bool operator==(const BoxRegion &) const = default;
};

// The region of a box given in whole millimetres on a scan of
// imageWidth x imageHeight pixels.
BoxRegion BoxRegionOf(int imageWidth, int imageHeight, int topMm, int leftMm, int widthMm, int heightMm);

// True when an image of that size can be made and is not absurdly large.
bool ImageSizeAllowed(long long width, long long height);

// Width (or height) of one position: round(extent / count). count > 0.
int CellSize(int extent, int count);

// True when the region has a pixel inside the image.
bool RegionTouchesImage(int imageWidth, int imageHeight, const BoxRegion &region);
// True when every position of the region, cut into rows x columns cells of
// cellWidth x cellHeight pixels, has a pixel inside the image. A box that
// hangs over the edge of the scan by less than a position is still read; a
// position wholly outside could never give a code and means a wrong template.
bool EveryPositionTouchesImage(int imageWidth, int imageHeight, const BoxRegion &region, int rows,
                               int columns, int cellWidth, int cellHeight);

// Position number of row r (from the top) and position column c (from the
// right-hand side): r x C + c + 1.
int PositionNumber(int row, int column, int columns);

// Source rectangle of position column c in row r: strips are laid out from
// the left, position columns counted from the right.
QRect PositionRect(int row, int column, int columns, int cellWidth, int cellHeight);

// Copies the rectangle of `source` whose top-left corner is (left, top) and
// whose size is that of `destination` (Format_RGB32) pixel for pixel,
// writing exactly black pixels as white. Pixels outside the source are white
// too. `source` must be Format_RGB32.
void ColourKeyedCopy(const QImage &source, long long left, long long top, QImage &destination);
// The same into a new RGB32 image of the region's size; a null image when
// that size is not allowed or cannot be had.
QImage ColourKeyedCopy(const QImage &source, const BoxRegion &region);
