// One acquired image as a data source holds it between acquisition and
// transfer, and the three shapes it is transferred in.
#pragma once

#include <QImage>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "twain_types.h"

struct ScannedImage {
    int width = 0;
    int height = 0;
    TW_INT16 pixelType = TWPT_RGB;  // TWPT_BW, TWPT_GRAY, TWPT_RGB or TWPT_PALETTE
    int bitsPerPixel = 24;          // 1, 8, 8 and 24 for the four types
    std::vector<QRgb> palette;      // TWPT_PALETTE only, at most 256 entries
    // Rows top first, each DIB-padded to 4 bytes; colour samples red, green,
    // blue; 1-bit pixels most significant bit first, 1 meaning white.
    std::vector<std::uint8_t> pixels;
    double xDpi = 0;
    double yDpi = 0;

    std::size_t RowBytes() const;
    const std::uint8_t *Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * RowBytes(); }
    std::uint8_t *Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * RowBytes(); }

    // An empty image of the given shape, or nullopt when it is absurdly large.
    static std::optional<ScannedImage> Make(int width, int height, TW_INT16 pixelType);
};

// The image of a picture file: 1-bit pictures become black and white, grey
// pictures grey, indexed colour pictures palette images, everything else RGB.
std::optional<ScannedImage> ScannedImageFromPicture(const QImage &picture, double dpi);

// The native transfer's DIB: BITMAPINFOHEADER, colour table, rows bottom-up
// in blue-green-red order. Empty when the image does not fit a block.
std::vector<std::uint8_t> DibOf(const ScannedImage &image);
// The file transfer's .bmp: a BITMAPFILEHEADER in front of the DIB.
std::vector<std::uint8_t> BmpFileOf(const ScannedImage &image);

// The image information of a memory transfer, resolution in the given units.
TW_IMAGEINFO ImageInfoOf(const ScannedImage &image, TW_UINT16 units);

// Copies rows [firstRow, firstRow + rows) as a memory transfer sends them:
// top first, red-green-blue, 1-bit pixels by the pixel flavour.
void CopyMemoryRows(const ScannedImage &image, int firstRow, int rows, TW_UINT16 pixelFlavor, std::uint8_t *out);
