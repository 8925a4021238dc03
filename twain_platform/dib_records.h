// Device-independent bitmap records as they lie in memory and in .bmp files.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// Laid out under pack(2) so bfSize follows bfType at offset 2 with no padding, giving the 14 bytes
// a .bmp file starts with; natural 4-byte alignment would push bfSize to offset 4.
struct BITMAPFILEHEADER {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};

struct BITMAPCOREHEADER {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};

struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

#pragma pack(pop)

// These checks stop the build if packing or a type change moves any field away from the file
// layout.
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfSize) == 2);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(RGBQUAD) == 4);

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint16_t kBitmapFileType = 0x4D42;  // "BM"

// Bytes in one DIB row: whole 32-bit words.
constexpr std::int64_t DibRowBytes(std::int64_t width, std::int64_t bitCount)
{
    // Bits per row are rounded up to a multiple of 32, then turned into bytes: width 3 at 24 bits
    // gives 72 bits, (72 + 31) / 32 = 3 words, 12 bytes.
    return ((width * bitCount + 31) / 32) * 4;
}
