#include "strict_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct StrictErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf escape{};
};

[[noreturn]] void escape(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<StrictErrors *>(info->err)->escape, 1);
}

// Level -1 is a warning (premature end of data, corrupt data, extraneous
// bytes); higher levels are trace messages.
void warningFails(j_common_ptr info, int level)
{
    if (level < 0)
        escape(info);
}

void silent(j_common_ptr) {}

// A progressive file of a few hundred bytes can hold thousands of scans,
// each one a pass over the whole picture.
constexpr int kMaxScans = 100;
// Beyond this libjpeg fails rather than allocate (it has no backing store).
constexpr long kMaxWorkingMemory = 512L * 1024 * 1024;

void limitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        escape(info);
}

struct Decompressor {
    jpeg_decompress_struct info{};
    StrictErrors errors;
    jpeg_progress_mgr progress{};
    Decompressor()
    {
        progress.progress_monitor = limitScans;
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = escape;
        errors.manager.emit_message = warningFails;
        errors.manager.output_message = silent;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// Adobe writes CMYK inverted; the product of ink and black gives the colour.
void cmykRowToRgb(const unsigned char *cmyk, unsigned char *rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<unsigned char>(cmyk[0] * k / 255);
        rgb[1] = static_cast<unsigned char>(cmyk[1] * k / 255);
        rgb[2] = static_cast<unsigned char>(cmyk[2] * k / 255);
    }
}

// Everything libjpeg might jump out of lives in the caller's frame (`d`,
// `image`, `cmykRow`), so the jump skips no destructor.
bool decode(Decompressor &d, const QByteArray &bytes, qint64 maxPixels, QImage &image,
            std::vector<unsigned char> &cmykRow, JpegFault &fault)
{
    if (setjmp(d.errors.escape)) {
        fault = JpegFault::Damaged;
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = kMaxWorkingMemory;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    if (qint64(d.info.image_width) * qint64(d.info.image_height) > maxPixels) {
        fault = JpegFault::TooManyPixels;
        return false;
    }
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = d.info.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d.info);
    const int width = static_cast<int>(d.info.output_width);
    const int height = static_cast<int>(d.info.output_height);
    image = QImage(width, height,
                   d.info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) {
        fault = JpegFault::TooManyPixels;
        return false;
    }
    if (cmyk)
        cmykRow.resize(std::size_t(width) * 4);
    while (d.info.output_scanline < d.info.output_height) {
        unsigned char *row = image.scanLine(static_cast<int>(d.info.output_scanline));
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&d.info, &target, 1) != 1) {
            fault = JpegFault::Damaged;
            return false;
        }
        if (cmyk)
            cmykRowToRgb(cmykRow.data(), row, width);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

StrictJpeg DecodeStrictJpeg(const QByteArray &bytes, qint64 maxPixels)
{
    StrictJpeg result;
    Decompressor d;
    QImage image;
    std::vector<unsigned char> cmykRow;
    if (decode(d, bytes, maxPixels, image, cmykRow, result.fault))
        result.image = std::move(image);
    return result;
}
