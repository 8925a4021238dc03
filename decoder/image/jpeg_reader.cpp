#include <cstdio>  // jpeglib.h needs FILE first

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image_readers.h"
#include "rgb_rows.h"

namespace quorvex {

namespace {

// A hostile progressive file can hold thousands of tiny scans, each one a
// full pass over the coefficients; encoders write 1 (baseline), about 10
// (libjpeg's progression) or a few dozen at most.
constexpr int kMaxScans = 100;

// What a picture of kMaxPlanePixels needs at most: a progressive file keeps
// every coefficient, two bytes for each of three full-size components.
constexpr long kMaxJpegMemory = static_cast<long>(kMaxPlanePixels) * 8;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Everything libjpeg may leave behind when it jumps out; lives in the caller
// of the function that holds the setjmp, so its values survive the jump.
struct JpegJob {
    jpeg_decompress_struct decompressor;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    JSAMPLE *row;
};

[[noreturn]] void jpegFail(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(common->err)->jump, 1);
}

// Nothing is printed, ever.
void jpegQuiet(j_common_ptr) {}

// When the compressed data ends early, at the end of the file or at a marker
// inside a scan, libjpeg pads the rest with grey and only warns. That is
// truncated pixel data; accepting it would also let a few hostile bytes
// declare a huge picture and have it "decoded". The entropy decoder reads
// ahead, so even a file that lacks only its end marker is refused. Other
// warnings (corrupt entropy data) leave a usable picture.
void jpegWarningFilter(j_common_ptr common, int level)
{
    if (level < 0 &&
        (common->err->msg_code == JWRN_JPEG_EOF || common->err->msg_code == JWRN_HIT_MARKER))
        jpegFail(common);
}

void jpegLimitScans(j_common_ptr common)
{
    auto *decompressor = reinterpret_cast<j_decompress_ptr>(common);
    if (decompressor->input_scan_number > kMaxScans)
        jpegFail(common);
}

// Only plain C frames lie between this setjmp and libjpeg's jumps, and no
// local here needs a destructor or is read after a jump.
bool decodeRows(JpegJob &job, std::FILE *file, JpegColour colour, RgbRowSink &sink)
{
    jpeg_decompress_struct &d = job.decompressor;
    if (setjmp(job.errors.jump))
        return false;

    jpeg_create_decompress(&d);
    // Past this libjpeg would ask for a backing store, which this build of
    // libjpeg lacks, and so fails through the error manager.
    d.mem->max_memory_to_use = kMaxJpegMemory;
    d.progress = &job.progress;
    jpeg_stdio_src(&d, file);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
        return false;
    if (colour == JpegColour::AnyAsRgb)
        d.out_color_space = JCS_RGB;

    // Settle the output size and components before start_decompress, which
    // for a progressive file already reads and buffers the whole image.
    jpeg_calc_output_dimensions(&d);
    if (d.output_components != 3 || d.output_width == 0 || d.output_height == 0 ||
        uint64_t{d.output_width} * d.output_height > kMaxPlanePixels)
        return false;
    jpeg_start_decompress(&d);
    if (d.output_components != 3 || !sink.begin(d.output_width, d.output_height))
        return false;

    job.row = static_cast<JSAMPLE *>(std::malloc(size_t{d.output_width} * 3));
    if (!job.row)
        return false;
    while (d.output_scanline < d.output_height) {
        const JDIMENSION fromTop = d.output_scanline;
        JSAMPROW rows[1] = {job.row};
        if (jpeg_read_scanlines(&d, rows, 1) != 1)
            return false;
        sink.row(fromTop, job.row);
    }
    jpeg_finish_decompress(&d);
    return true;
}

}  // namespace

int decodeJpegRows(std::FILE *file, JpegColour colour, RgbRowSink &sink)
{
    JpegJob job{};
    job.decompressor.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = jpegFail;
    job.errors.manager.output_message = jpegQuiet;
    job.errors.manager.emit_message = jpegWarningFilter;
    job.progress.progress_monitor = jpegLimitScans;

    const bool decoded = decodeRows(job, file, colour, sink);

    // Safe on a decompressor that was never created: its memory manager is null.
    jpeg_destroy_decompress(&job.decompressor);
    std::free(job.row);
    return decoded ? 1 : 0;
}

int readJpegFile(GrayImage &image, const char *path)
{
    releaseImage(image);
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    GreyPlaneSink sink;
    const int decoded = decodeJpegRows(file, JpegColour::ThreeComponentsOnly, sink);
    std::fclose(file);
    return decoded ? sink.finish(image) : 0;
}

}  // namespace quorvex
