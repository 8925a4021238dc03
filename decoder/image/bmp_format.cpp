/*
 * Parses BMP headers into a BmpLayout and decodes stored rows into R, G, B triples.
 * readBmpFileParts reads the 14-byte file header and checks its pixel offset against the file
 * length. It then reads and parses the header block and reads the pixel array last. bmpStoredRow
 * maps picture rows to storage order, and sendBmpRows feeds each decoded row to a sink.
 */
#include "bmp_format.h"

#include <cstdlib>
#include <cstring>

#include "scratch_buffer.h"

namespace quorvex {

namespace {

uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Palette entries are stored B, G, R, so they are swapped on output; indices past the entries
// present give black.
void putPaletteColour(const BmpLayout &layout, uint32_t index, uint8_t *rgb)
{
    if (index >= layout.paletteEntries) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    const uint8_t *entry = layout.palette + size_t{index} * 4;
    rgb[0] = entry[2];
    rgb[1] = entry[1];
    rgb[2] = entry[0];
}

// Replicates the top bits into the low ones, so the full range maps onto 0–255: 31 gives 248 | 7 =
// 255, 16 gives 128 | 4 = 132, and 0 stays 0.
uint8_t widenFiveBits(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Current file length, leaving the position unchanged; -1 when unknown.
int64_t fileLength(std::FILE *file)
{
    // Returns -1 whenever ftell or either seek fails.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end;
}

}  // namespace

uint32_t bmpPixelOffset(const uint8_t *fileHeader)
{
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return 0;
    const uint32_t offset = le32(fileHeader + 10);
    return offset < kBmpFileHeaderBytes + kBmpInfoHeaderBytes ? 0 : offset;
}

bool parseBmpLayout(const uint8_t *block, uint64_t bytes, BmpPalette palette, BmpLayout &layout)
{
    std::memset(&layout, 0, sizeof layout);
    if (bytes < kBmpInfoHeaderBytes)
        return false;
    layout.width = static_cast<int32_t>(le32(block + 4));
    layout.height = static_cast<int32_t>(le32(block + 8));
    layout.bitCount = le16(block + 14);
    layout.compression = le32(block + 16);
    const uint32_t imageSize = le32(block + 20);

    if (layout.width <= 0 || layout.height == 0)
        return false;
    const int64_t height = layout.height;
    // Negating in 64 bits keeps the most negative int32 height from overflowing; its magnitude
    // still fits in uint32.
    layout.rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // The product is formed in 64 bits, so it cannot wrap before the comparison.
    if (uint64_t{static_cast<uint32_t>(layout.width)} * layout.rows > kMaxPlanePixels)
        return false;
    layout.stride = bmpStride(layout.bitCount, static_cast<uint32_t>(layout.width));
    // A 24-bit row of 10 pixels has a stride of (240 + 31) / 32 × 4 = 32 bytes, so 5 rows need
    // 160.
    const uint64_t needed = layout.rows * layout.stride;
    if (imageSize != 0 && imageSize < needed)
        return false;
    layout.pixelBytes = imageSize != 0 ? imageSize : needed;

    uint64_t paletteStart = kBmpInfoHeaderBytes;
    if (palette == BmpPalette::AfterDeclaredHeader) {
        // The first four bytes of the information header give its declared size, and the palette
        // follows it; that size must lie within the block.
        paletteStart = le32(block);
        if (paletteStart < kBmpInfoHeaderBytes || paletteStart > bytes)
            return false;
    }
    layout.palette = block + paletteStart;
    // Whatever remains of the block counts as palette, capped at 256 entries: a 1064-byte block
    // starting at 40 gives 1024 / 4 = 256.
    const uint64_t entries = (bytes - paletteStart) / 4;
    layout.paletteEntries = static_cast<uint32_t>(entries > 256 ? 256 : entries);
    return true;
}

bool bmpGreyReadable(const BmpLayout &layout)
{
    if (layout.compression != 0)
        return false;
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
        return true;
    default:
        return false;
    }
}

bool bmpPictureReadable(const BmpLayout &layout)
{
    return bmpGreyReadable(layout) || (layout.compression == 0 && layout.bitCount == 32);
}

const uint8_t *bmpStoredRow(const BmpLayout &layout, const uint8_t *pixels, uint32_t fromTop)
{
    // A positive height means bottom-up storage, so picture row 0 is stored row rows − 1.
    const uint32_t stored = layout.height > 0 ? layout.rows - 1 - fromTop : fromTop;
    return pixels + stored * layout.stride;
}

void decodeBmpRow(const BmpLayout &layout, const uint8_t *row, uint8_t *rgb)
{
    const uint32_t width = static_cast<uint32_t>(layout.width);
    // One loop per pixel format, so that the format is not decided per pixel.
    switch (layout.bitCount) {
    // Pixels are packed most significant bit first: x = 9 reads byte 1, shifted right by 6.
    // Four-bit pixels take the high nibble first.
    case 1:
        for (uint32_t x = 0; x < width; ++x, rgb += 3)
            putPaletteColour(layout, (row[x / 8] >> (7 - x % 8)) & 1u, rgb);
        break;
    case 4:
        for (uint32_t x = 0; x < width; ++x, rgb += 3)
            putPaletteColour(layout, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu, rgb);
        break;
    case 8:
        for (uint32_t x = 0; x < width; ++x, rgb += 3)
            putPaletteColour(layout, row[x], rgb);
        break;
    case 16:
        for (uint32_t x = 0; x < width; ++x, rgb += 3) {
            // Read as 5-5-5 with the top bit ignored.
            const uint32_t word = le16(row + size_t{x} * 2);
            rgb[0] = widenFiveBits((word >> 10) & 0x1Fu);
            rgb[1] = widenFiveBits((word >> 5) & 0x1Fu);
            rgb[2] = widenFiveBits(word & 0x1Fu);
        }
        break;
    case 24:
    // The 24- and 32-bit formats share this loop: it steps 3 or 4 bytes per pixel and ignores any
    // fourth byte.
    case 32: {
        const size_t bytes = layout.bitCount / 8;
        for (uint32_t x = 0; x < width; ++x, rgb += 3) {
            const uint8_t *bgr = row + size_t{x} * bytes;
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
        break;
    }
    default:
        for (uint32_t x = 0; x < width; ++x, rgb += 3)
            rgb[0] = rgb[1] = rgb[2] = 0;
        break;
    }
}

bool sendBmpRows(const BmpLayout &layout, const uint8_t *pixels, RgbRowSink &sink)
{
    const uint32_t width = static_cast<uint32_t>(layout.width);
    if (!bmpPictureReadable(layout) || !sink.begin(width, layout.rows))
        return false;
    // One scratch row of width × 3 bytes is reused for every picture row.
    const ScratchBuffer<uint8_t> rgb = newScratch<uint8_t>(size_t{width} * 3);
    if (!rgb)
        return false;
    for (uint32_t y = 0; y < layout.rows; ++y) {
        decodeBmpRow(layout, bmpStoredRow(layout, pixels, y), rgb.get());
        sink.row(y, rgb.get());
    }
    return true;
}

bool readBmpFileParts(std::FILE *file, BmpPalette palette, BmpFileParts &parts)
{
    parts = BmpFileParts{};

    uint8_t fileHeader[kBmpFileHeaderBytes];
    if (std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader)
        return false;
    const uint32_t offset = bmpPixelOffset(fileHeader);
    const int64_t length = fileLength(file);
    // The length check also rejects an unknown length (-1).
    if (offset == 0 || length < 0 || offset > length)
        return false;

    // Because the offset is at least 54, this block is always at least 40 bytes.
    const uint64_t headerBytes = offset - kBmpFileHeaderBytes;
    parts.header = newScratch<uint8_t>(headerBytes);
    // The short-circuit order means the block is parsed only once it has been read in full, and
    // the pixel array is read only after its size fits in the rest of the file.
    bool ok = parts.header && std::fread(parts.header.get(), 1, headerBytes, file) == headerBytes &&
              parseBmpLayout(parts.header.get(), headerBytes, palette, parts.layout) &&
              parts.layout.pixelBytes <= static_cast<uint64_t>(length) - offset;
    if (ok) {
        // One spare byte so that an empty array (bit count 0) still gets a block.
        parts.pixels = newScratch<uint8_t>(parts.layout.pixelBytes + 1);
        ok = parts.pixels &&
             std::fread(parts.pixels.get(), 1, parts.layout.pixelBytes, file) == parts.layout.pixelBytes;
    }
    // Resetting releases any header block already read.
    if (!ok)
        parts = BmpFileParts{};
    return ok;
}

}  // namespace quorvex
