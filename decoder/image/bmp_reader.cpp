#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bmp_format.h"
#include "image_readers.h"
#include "scratch_buffer.h"
#include "rgb_rows.h"

namespace quorvex {

namespace {

int bmpToGrey(GrayImage &image, const BmpLayout &layout, const uint8_t *pixels)
{
    GreyPlaneSink sink;
    if (!bmpGreyReadable(layout))
        return 0;
    if (layout.bitCount == 24) {
        // The common case straight to grey, without the RGB row in between.
        const uint32_t width = static_cast<uint32_t>(layout.width);
        if (!sink.begin(width, layout.rows))
            return 0;
        for (uint32_t y = 0; y < layout.rows; ++y) {
            const uint8_t *bgr = bmpStoredRow(layout, pixels, y);
            uint8_t *out = sink.greyRow(y);
            for (uint32_t x = 0; x < width; ++x, bgr += 3)
                out[x] = greyOf(bgr[2], bgr[1], bgr[0]);
        }
        return sink.finish(image);
    }
    if (!sendBmpRows(layout, pixels, sink))
        return 0;
    return sink.finish(image);
}

// Finds the header block and pixel array inside a BMP file image, trusting
// none of its offsets and sizes.
bool locateBmp(const uint8_t *block, int64_t length, BmpLayout &layout, const uint8_t *&pixels)
{
    if (!block || length < static_cast<int64_t>(kBmpFileHeaderBytes))
        return false;
    const uint32_t offset = bmpPixelOffset(block);
    if (offset == 0 || offset > length)
        return false;
    if (!parseBmpLayout(block + kBmpFileHeaderBytes, offset - kBmpFileHeaderBytes,
                        BmpPalette::AfterFortyBytes, layout) ||
        layout.pixelBytes > static_cast<uint64_t>(length - offset))
        return false;
    pixels = block + offset;
    return true;
}

}  // namespace

int readBmpFile(GrayImage &image, const char *path)
{
    releaseImage(image);
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    BmpFileParts parts;
    const bool read = readBmpFileParts(file, BmpPalette::AfterFortyBytes, parts);
    std::fclose(file);
    if (!read)
        return 0;
    return bmpToGrey(image, parts.layout, parts.pixels.get());
}

int readBmpMemory(GrayImage &image, const uint8_t *block, int64_t length)
{
    releaseImage(image);
    BmpLayout layout;
    const uint8_t *pixels = nullptr;
    if (!locateBmp(block, length, layout, pixels))
        return 0;
    return bmpToGrey(image, layout, pixels);
}

int readBmpMemoryCropped(GrayImage &image, const uint8_t *block, int64_t length,
                         const CropRect &rect)
{
    releaseImage(image);
    BmpLayout layout;
    const uint8_t *pixels = nullptr;
    // Refusing other formats first keeps the crop arithmetic to sane bit counts.
    if (!locateBmp(block, length, layout, pixels) || !bmpGreyReadable(layout))
        return 0;

    const int64_t cropWidth = int64_t{rect.right} - rect.left + 1;
    const int64_t cropHeight = int64_t{rect.bottom} - rect.top + 1;
    const uint64_t cropStride =
        cropWidth > 0 ? bmpStride(layout.bitCount, static_cast<uint64_t>(cropWidth)) : 0;
    // An empty rectangle selects the whole picture, and so does a top-down
    // picture, whose rows the crop arithmetic below does not address.
    if (cropHeight <= 0 || cropStride == 0 || layout.height < 0)
        return bmpToGrey(image, layout, pixels);

    // The rectangle comes from the caller; refuse one that is not inside.
    if (rect.left < 0 || rect.right >= layout.width || rect.top < 0 ||
        static_cast<uint32_t>(rect.bottom) >= layout.rows)
        return 0;

    const uint64_t cropBytes = static_cast<uint64_t>(cropHeight) * cropStride;
    const ScratchBuffer<uint8_t> cropped = newScratch<uint8_t>(cropBytes);
    if (!cropped)
        return bmpToGrey(image, layout, pixels);

    // Crop row 0 is the crop's bottom row; for 1- and 4-bit pictures the copy
    // starts at the first whole byte at or after column `left`.
    const uint64_t firstByte =
        (uint64_t{static_cast<uint32_t>(rect.left)} * layout.bitCount + 7) / 8;
    const uint32_t firstStoredRow = layout.rows - 1 - static_cast<uint32_t>(rect.bottom);
    for (int64_t i = 0; i < cropHeight; ++i) {
        const uint64_t from =
            (firstStoredRow + static_cast<uint64_t>(i)) * layout.stride + firstByte;
        uint8_t *to = cropped.get() + static_cast<uint64_t>(i) * cropStride;
        // The last rows of the crop may reach past the array's end.
        const uint64_t available = from < layout.pixelBytes ? layout.pixelBytes - from : 0;
        const uint64_t copied = available < cropStride ? available : cropStride;
        if (copied)
            std::memcpy(to, pixels + from, copied);
        std::memset(to + copied, 0, cropStride - copied);
    }

    BmpLayout croppedLayout = layout;
    croppedLayout.width = static_cast<int32_t>(cropWidth);
    croppedLayout.height = static_cast<int32_t>(cropHeight);
    croppedLayout.rows = static_cast<uint32_t>(cropHeight);
    croppedLayout.stride = cropStride;
    croppedLayout.pixelBytes = cropBytes;
    return bmpToGrey(image, croppedLayout, cropped.get());
}

}  // namespace quorvex
