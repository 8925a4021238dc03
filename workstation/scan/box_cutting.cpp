/*
 * Turns a box's template values into a cut image. Rows and columns are read and checked first. The
 * millimetre region is then converted to pixels and checked in turn for size, overlap with the
 * scan and position size before the copy is made. Each check returns its own ScanFailure, so the
 * caller can tell which value is wrong.
 */
#include "box_cutting.h"

#include "box_geometry.h"
#include "ini_file.h"

namespace {

bool valueOf(const TemplateValues &values, int key, int &value)
{
    // Values are indexed by key number and trimmed; text that is not a decimal integer fails.
    return ParseDecimalInteger(values[static_cast<size_t>(key)].trimmed(), value);
}

}  // namespace

ScanFailure CutBox(const QImage &scanned, const TemplateValues &values, BoxResult &box)
{
    const int first = FirstKeyOfBox(box.Box);
    // Keys in stored order from the box's first: top, height, left, width, rows, columns.
    if (!valueOf(values, first + 4, box.Rows) || !valueOf(values, first + 5, box.Columns))
        return ScanFailure::TemplateValues;
    if (!GridSizeAllowed(box.Rows, box.Columns))
        return ScanFailure::GridSize;
    int top = 0;
    int height = 0;
    int left = 0;
    int width = 0;
    if (!valueOf(values, first, top) || !valueOf(values, first + 2, left) || !valueOf(values, first + 3, width)
        || !valueOf(values, first + 1, height))
        return ScanFailure::TemplateValues;
    // Example: on a 1080-pixel-wide scan, left 54 mm gives Left = round(1080 × 54/216) = 270.
    const BoxRegion region = BoxRegionOf(scanned.width(), scanned.height(), top, left, width, height);
    if (!ImageSizeAllowed(region.Width(), region.Height()))
        return ScanFailure::BoxTooLarge;
    if (!RegionTouchesImage(scanned.width(), scanned.height(), region))
        return ScanFailure::BoxOutsideScan;
    const int cellWidth = CellSize(static_cast<int>(region.Width()), box.Columns);
    const int cellHeight = CellSize(static_cast<int>(region.Height()), box.Rows);
    if (!ImageSizeAllowed(cellWidth, cellHeight))
        return ScanFailure::PositionsTooSmall;
    if (!EveryPositionTouchesImage(scanned.width(), scanned.height(), region, box.Rows, box.Columns, cellWidth,
                                   cellHeight))
        return ScanFailure::BoxOutsideScan;
    // A null copy here means the image memory could not be had.
    box.Image = ColourKeyedCopy(scanned, region);
    if (box.Image.isNull())
        return ScanFailure::BoxTooLarge;
    box.Region = QRect(static_cast<int>(region.Left), static_cast<int>(region.Top), static_cast<int>(region.Width()),
                       static_cast<int>(region.Height()));
    return ScanFailure::None;
}
