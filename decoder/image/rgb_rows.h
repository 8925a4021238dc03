// Decoders hand their pixels over row by row as R, G, B bytes, so that the grey
// readers and the picture loader share one decoding path per file format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gray_image.h"
#include "malloc_block.h"

namespace quorvex {

class RgbRowSink {
public:
    // Called once, before any row; false refuses the picture.
    virtual bool begin(uint32_t width, uint32_t height) = 0;
    // Picture row `fromTop` (0 = top edge): width R, G, B triples.
    virtual void row(uint32_t fromTop, const uint8_t *rgb) = 0;

protected:
    ~RgbRowSink() = default;
};

// Collects rows into a grey plane stored bottom-up, as the working image wants.
class GreyPlaneSink final : public RgbRowSink {
public:
    bool begin(uint32_t width, uint32_t height) override
    {
        if (plane_ || width == 0 || height == 0 || uint64_t{width} * height > kMaxPlanePixels)
            return false;
        plane_.reset(static_cast<uint8_t *>(std::malloc(size_t{width} * height)));
        if (!plane_)
            return false;
        width_ = width;
        height_ = height;
        return true;
    }

    void row(uint32_t fromTop, const uint8_t *rgb) override
    {
        uint8_t *out = greyRow(fromTop);
        for (uint32_t x = 0; x < width_; ++x, rgb += 3)
            out[x] = greyOf(rgb[0], rgb[1], rgb[2]);
    }

    // The plane row of picture row `fromTop`, for readers that convert to
    // grey themselves; only after a successful begin().
    uint8_t *greyRow(uint32_t fromTop) { return plane_.get() + size_t{height_ - 1 - fromTop} * width_; }

    // Hands the finished plane to the image; 0 when no plane was made.
    int finish(GrayImage &image)
    {
        if (!plane_)
            return 0;
        adoptPlane(image, plane_.release(), width_, height_);
        return 1;
    }

private:
    MallocBlock<uint8_t> plane_;  // malloc'ed: adoptPlane takes such planes
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

// Both decoders take a file open for binary reading, positioned at its start,
// and leave closing it to the caller. They return 1 when every row was
// delivered; libpng or libjpeg errors end in 0 with nothing leaked.
int decodePngRows(std::FILE *file, RgbRowSink &sink);

enum class JpegColour {
    ThreeComponentsOnly,  // the grey reader: greyscale and CMYK files are refused
    AnyAsRgb,             // the picture loader: libjpeg converts greyscale to RGB
};
int decodeJpegRows(std::FILE *file, JpegColour colour, RgbRowSink &sink);

}  // namespace quorvex
