// Layout of a Windows bitmap as the readers accept it, and its decoding into
// rows of R, G, B bytes. Shared by the grey readers and the picture loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "rgb_rows.h"
#include "scratch_buffer.h"

namespace quorvex {

inline constexpr uint32_t kBmpFileHeaderBytes = 14;
inline constexpr uint32_t kBmpInfoHeaderBytes = 40;

// Where the palette starts. The grey readers always take it right after the
// 40-byte header; the picture loader honours a longer declared header (V4, V5).
enum class BmpPalette { AfterFortyBytes, AfterDeclaredHeader };

struct BmpLayout {
    int32_t width;
    int32_t height;  // negative: rows stored top-down
    uint16_t bitCount;
    uint32_t compression;
    uint32_t rows;           // |height|
    uint64_t stride;         // stored bytes per row, multiple of four
    uint64_t pixelBytes;     // header's image size, or rows × stride when 0
    const uint8_t *palette;  // B, G, R, reserved per entry
    uint32_t paletteEntries;
};

// Bytes of one stored row of `width` pixels, rounded up to a multiple of four.
inline uint64_t bmpStride(uint32_t bitCount, uint64_t width)
{
    return (bitCount * width + 31) / 32 * 4;
}

// The pixel-array offset (bfOffBits) of a 14-byte file header, or 0 when the
// header does not start with "BM" or leaves no room for a 40-byte
// information header.
uint32_t bmpPixelOffset(const uint8_t *fileHeader);

// Fills `layout` from the block between the file header and the pixel array
// (information header and palette, `bytes` long). Fails on a block shorter
// than the header, a width ≤ 0 or height 0, more than kMaxPlanePixels pixels,
// or a nonzero image size too small for the rows. The palette points into
// `block`. Bit count and compression are checked separately.
bool parseBmpLayout(const uint8_t *block, uint64_t bytes, BmpPalette palette, BmpLayout &layout);

// Uncompressed 1, 4, 8, 16 or 24 bits per pixel: what the grey readers take.
bool bmpGreyReadable(const BmpLayout &layout);

// The grey readers' formats plus 32-bit B, G, R, x.
bool bmpPictureReadable(const BmpLayout &layout);

// The stored row holding picture row `fromTop` (0 = top edge). `pixels` must
// hold layout.pixelBytes bytes, which parseBmpLayout keeps ≥ rows × stride.
const uint8_t *bmpStoredRow(const BmpLayout &layout, const uint8_t *pixels, uint32_t fromTop);

// Decodes one stored row into `width` R, G, B triples. Palette indices past
// the entries present decode as black; 16-bit components are scaled to 0–255.
void decodeBmpRow(const BmpLayout &layout, const uint8_t *row, uint8_t *rgb);

// Decodes every row of a readable layout into the sink, top row first.
bool sendBmpRows(const BmpLayout &layout, const uint8_t *pixels, RgbRowSink &sink);

// A BMP file's header block (information header and palette) and pixel
// array; `layout.palette` points into `header`.
struct BmpFileParts {
    ScratchBuffer<uint8_t> header;
    ScratchBuffer<uint8_t> pixels;
    BmpLayout layout{};
};

// Reads the parts from a file positioned at its start. Nothing is allocated
// before the file is known to hold it. On failure the parts hold nothing.
bool readBmpFileParts(std::FILE *file, BmpPalette palette, BmpFileParts &parts);

}  // namespace quorvex
