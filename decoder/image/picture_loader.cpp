/*
 * Decodes a BMP, JPEG or PNG file, recognised by its first bytes, into a top-down RGB picture that
 * can be halved and turned into the grey working image. The format decoders push rows into
 * PictureSink, which owns the buffer until loadPicture hands it to the picture. readPicture then
 * feeds those rows through GreyPlaneSink, which stores them bottom-up. Every output buffer is
 * malloc'ed, and releasePicture frees it.
 */
#include "picture_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bmp_format.h"
#include "gray_image.h"
#include "malloc_block.h"
#include "rgb_rows.h"

namespace quorvex {

namespace {

class PictureSink final : public RgbRowSink {
public:
    bool begin(uint32_t width, uint32_t height) override
    {
        // Refuses a second begin, an empty size and anything over kMaxPlanePixels. The 64-bit
        // product check keeps width × height × 3 in range before the malloc.
        if (rgb_ || width == 0 || height == 0 || uint64_t{width} * height > kMaxPlanePixels)
            return false;
        rgb_.reset(static_cast<uint8_t *>(std::malloc(size_t{width} * height * 3)));
        if (!rgb_)
            return false;
        width_ = width;
        height_ = height;
        return true;
    }

    void row(uint32_t fromTop, const uint8_t *rgb) override
    {
        // Each row is written at its top-down position, so the decoder's delivery order does not
        // matter.
        std::memcpy(rgb_.get() + size_t{fromTop} * width_ * 3, rgb, size_t{width_} * 3);
    }

    void finish(RgbPicture &picture)
    {
        picture.width = width_;
        picture.height = height_;
        // Ownership passes to the picture, and the sink's block is left empty.
        picture.rgb = rgb_.release();
    }

private:
    MallocBlock<uint8_t> rgb_;  // malloc'ed: the picture's owner frees it
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

enum class Format { Unknown, Bmp, Jpeg, Png };

Format recognise(const uint8_t *head, size_t bytes)
{
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes >= 2 && head[0] == 'B' && head[1] == 'M')
        return Format::Bmp;
    if (bytes >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        return Format::Jpeg;
    if (bytes >= 8 && std::memcmp(head, kPngSignature, 8) == 0)
        return Format::Png;
    return Format::Unknown;
}

bool decodeBmp(std::FILE *file, RgbRowSink &sink)
{
    BmpFileParts parts;
    if (!readBmpFileParts(file, BmpPalette::AfterDeclaredHeader, parts))
        return false;
    return sendBmpRows(parts.layout, parts.pixels.get(), sink);
}

}  // namespace

void releasePicture(RgbPicture &picture)
{
    // The fields are zeroed after freeing, so a second call frees null, which std::free ignores.
    std::free(picture.rgb);
    picture.rgb = nullptr;
    picture.width = 0;
    picture.height = 0;
}

int loadPicture(const char *path, RgbPicture &picture)
{
    picture = RgbPicture{0, 0, nullptr};
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    uint8_t head[8];
    // Fewer than eight bytes is accepted, because recognise checks the count it gets. The file is
    // then rewound, because each decoder expects the file to start at its beginning.
    const size_t got = std::fread(head, 1, sizeof head, file);
    PictureSink sink;
    bool decoded = false;
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        switch (recognise(head, got)) {
        case Format::Bmp:
            decoded = decodeBmp(file, sink);
            break;
        case Format::Jpeg:
            decoded = decodeJpegRows(file, JpegColour::AnyAsRgb, sink) != 0;
            break;
        case Format::Png:
            decoded = decodePngRows(file, sink) != 0;
            break;
        case Format::Unknown:
            break;
        }
    }
    std::fclose(file);
    if (!decoded)
        return 0;
    sink.finish(picture);
    return 1;
}

int halvePicture(const RgbPicture &input, RgbPicture &output)
{
    output = RgbPicture{0, 0, nullptr};
    const uint32_t width = input.width / 2;
    const uint32_t height = input.height / 2;
    if (!input.rgb || width == 0 || height == 0)
        return 0;
    auto *rgb = static_cast<uint8_t *>(std::malloc(size_t{width} * height * 3));
    if (!rgb)
        return 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Source indices scale by input/output. An input height of 7 gives a height of 3 and
        // source rows 0, 2 and 4 (7/3 and 14/3 round down).
        const uint64_t sourceY = uint64_t{y} * input.height / height;
        const uint8_t *sourceRow = input.rgb + sourceY * input.width * 3;
        uint8_t *out = rgb + size_t{y} * width * 3;
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            const uint8_t *in = sourceRow + uint64_t{x} * input.width / width * 3;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    output = RgbPicture{width, height, rgb};
    return 1;
}

int readPicture(GrayImage &image, const RgbPicture &picture)
{
    releaseImage(image);
    GreyPlaneSink sink;
    // The sink applies the same size limit and bottom-up layout as the file readers.
    if (!picture.rgb || !sink.begin(picture.width, picture.height))
        return 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        sink.row(y, picture.rgb + size_t{y} * picture.width * 3);
    return sink.finish(image);
}

}  // namespace quorvex
