/*
 * Writes a 24-bit uncompressed BMP: fixed-size file and info headers, then rows stored bottom-up,
 * each turned from RGB into BGR and padded to the stride from bmpStride. The dimensions and the
 * total size are checked to fit the format's 32-bit fields before anything is written, and a file
 * that fails at any write or at close is deleted. Returns 1 on success, 0 otherwise.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bmp_format.h"
#include "picture_loader.h"

namespace quorvex {

namespace {

// Little-endian, as every BMP field is.
void put16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// 72 dots per inch, the customary value when nothing is known.
constexpr uint32_t kPixelsPerMetre = 2835;

}  // namespace

int writeBmp24(const RgbPicture &picture, const char *path)
{
    const uint64_t stride = bmpStride(24, picture.width);
    const uint64_t pixelBytes = stride * picture.height;
    constexpr uint64_t offset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
    if (!path || !picture.rgb || picture.width == 0 || picture.height == 0 ||
        picture.width > INT32_MAX || picture.height > INT32_MAX || offset + pixelBytes > UINT32_MAX)
        return 0;

    uint8_t header[offset] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<uint32_t>(offset + pixelBytes));
    put32(header + 10, static_cast<uint32_t>(offset));
    uint8_t *info = header + kBmpFileHeaderBytes;
    put32(info, kBmpInfoHeaderBytes);
    put32(info + 4, picture.width);
    put32(info + 8, picture.height);  // positive: bottom-up rows
    put16(info + 12, 1);              // planes
    put16(info + 14, 24);
    put32(info + 20, static_cast<uint32_t>(pixelBytes));
    put32(info + 24, kPixelsPerMetre);
    put32(info + 28, kPixelsPerMetre);

    // calloc zeroes the row, so the padding bytes after the pixels are written as zeros.
    auto *row = static_cast<uint8_t *>(std::calloc(stride, 1));
    std::FILE *file = row ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        std::free(row);
        return 0;
    }
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // The loop starts at the last picture row and ends at row 0, since a positive height means
    // bottom-up rows.
    for (uint32_t y = picture.height; written && y-- > 0;) {
        const uint8_t *rgb = picture.rgb + size_t{y} * picture.width * 3;
        for (uint32_t x = 0; x < picture.width; ++x, rgb += 3) {
            row[x * 3] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
        written = std::fwrite(row, 1, stride, file) == stride;
    }
    std::free(row);
    // Closing flushes buffered data and can fail, so its result counts too.
    written = std::fclose(file) == 0 && written;
    // A partial file would only mislead whoever reads it next.
    if (!written)
        std::remove(path);
    return written ? 1 : 0;
}

}  // namespace quorvex
