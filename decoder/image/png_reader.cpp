#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "image_readers.h"
#include "rgb_rows.h"

namespace quorvex {

namespace {

// Everything libpng may leave behind when it jumps out; lives in the caller
// of the function that holds the setjmp, so its values survive the jump.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytepp rows = nullptr;
    png_uint_32 rowsAllocated = 0;
};

[[noreturn]] void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

// Text, profiles and palettes of suggestions never change the pixels read
// here; skipping them keeps a file of many or huge such chunks from costing
// memory. Any other ancillary chunk is small by its nature.
constexpr png_byte kSkippedChunks[] = {'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 't', 'E', 'X', 't', 0,
                                       'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0, 'e', 'X', 'I', 'f', 0};
constexpr png_uint_32 kMaxCachedChunks = 64;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{4} << 20;

void limitPng(png_structp png)
{
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxPlanePixels), static_cast<png_uint_32>(kMaxPlanePixels));
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof kSkippedChunks / 5));
}

// Only plain C frames lie between this setjmp and libpng's jumps, and no
// local here needs a destructor or is read after a jump.
bool decodeRows(PngJob &job, std::FILE *file, RgbRowSink &sink)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;

    png_init_io(job.png, file);
    png_set_sig_bytes(job.png, 8);
    limitPng(job.png);
    png_read_info(job.png, job.info);
    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    const int colourType = png_get_color_type(job.png, job.info);
    // Before libpng sizes its row buffers by the header.
    if (uint64_t{width} * height > kMaxPlanePixels)
        return false;

    png_set_strip_16(job.png);
    png_set_strip_alpha(job.png);
    png_set_packswap(job.png);
    png_set_interlace_handling(job.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job.png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(job.png);
    png_read_update_info(job.png, job.info);

    const png_size_t rowBytes = png_get_rowbytes(job.png, job.info);
    if (uint64_t{rowBytes} != uint64_t{width} * 3 || !sink.begin(width, height))
        return false;

    job.rows = static_cast<png_bytepp>(png_malloc(job.png, size_t{height} * sizeof(png_bytep)));
    for (png_uint_32 y = 0; y < height; ++y) {
        job.rows[y] = static_cast<png_bytep>(png_malloc(job.png, rowBytes));
        job.rowsAllocated = y + 1;
    }
    png_read_image(job.png, job.rows);
    png_read_end(job.png, nullptr);

    for (png_uint_32 y = 0; y < height; ++y)
        sink.row(y, job.rows[y]);
    return true;
}

}  // namespace

int decodePngRows(std::FILE *file, RgbRowSink &sink)
{
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return 0;

    PngJob job;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning);
    if (!job.png)
        return 0;
    job.info = png_create_info_struct(job.png);
    const bool decoded = job.info && decodeRows(job, file, sink);

    for (png_uint_32 y = 0; y < job.rowsAllocated; ++y)
        png_free(job.png, job.rows[y]);
    png_free(job.png, job.rows);
    png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    return decoded ? 1 : 0;
}

int readPngFile(GrayImage &image, const char *path)
{
    releaseImage(image);
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return 0;
    GreyPlaneSink sink;
    const int decoded = decodePngRows(file, sink);
    std::fclose(file);
    return decoded ? sink.finish(image) : 0;
}

}  // namespace quorvex
