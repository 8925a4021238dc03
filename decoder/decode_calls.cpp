// One decode call from image to result: context, reading, driver, release.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decode_driver.h"
#include "image_readers.h"
#include "picture_loader.h"

namespace quorvex {
namespace {

// Deleter for contexts from newContext: it releases the image and the candidate table before
// freeing the record, so every return path of the decode calls cleans up the same way.
struct ContextRelease {
    void operator()(DecodeContext *context) const
    {
        releaseImage(context->image);
        resetCandidateTable(*context);
        std::free(context);
    }
};

using ContextPtr = std::unique_ptr<DecodeContext, ContextRelease>;

// Zero-filled (the record is plain data and large: keep it off the stack).
ContextPtr newContext()
{
    // calloc pairs with std::free in ContextRelease, and its zero fill leaves every count, budget
    // and pointer in the record at zero before the resets below.
    auto *context = static_cast<DecodeContext *>(std::calloc(1, sizeof(DecodeContext)));
    if (!context)
        return nullptr;
    // Every context made here has this flag set, so both validation passes and rescanLine stop at
    // the first decoded symbol.
    context->flags = kStopAtFirstSymbol;
    resetImage(context->image);
    resetCandidateTable(*context);
    return ContextPtr(context);
}

}  // namespace

// Returns decodeFile's message length; *message stays null when the context allocation or the file
// read fails.
int decodeImageFile(const char *path, uint8_t **message)
{
    *message = nullptr;
    ContextPtr context = newContext();
    if (!context || !readImageFileByExtension(context->image, path))
        return 0;
    return decodeFile(*context, message);
}

int decodePicture(const RgbPicture &picture, uint8_t **message)
{
    *message = nullptr;
    ContextPtr context = newContext();
    if (!context || !readPicture(context->image, picture))
        return 0;
    return decodeFile(*context, message);
}

// A failed context allocation, null data, a negative length or a failed BMP read reports status 1
// and returns 0.
int decodeMemoryImage(const uint8_t *data, int64_t length, const CropRect *crop,
                      DecodeResult &result)
{
    result.length = 0;
    ContextPtr context = newContext();
    const int read = context && data && length >= 0 &&
                     (crop ? readBmpMemoryCropped(context->image, data, length, *crop)
                           : readBmpMemory(context->image, data, length));
    if (!read) {
        result.status = 1;
        return 0;
    }
    return decodeMemory(*context, result);
}

int decodeMemoryImagePieces(const uint8_t *data1, int64_t length1, const uint8_t *data2,
                            int64_t length2, const CropRect *crop, DecodeResult &result)
{
    result.length = 0;
    // Rejects negative lengths, a null pointer for a non-empty piece, and totals that are zero or
    // exceed INT32_MAX (lengths 0 and 0 give status 1).
    if (length1 < 0 || length2 < 0 || (length1 > 0 && !data1) || (length2 > 0 && !data2) ||
        length1 + length2 > INT32_MAX || length1 + length2 == 0) {
        result.status = 1;
        return 0;
    }
    std::unique_ptr<uint8_t, decltype(&std::free)> joined(
        static_cast<uint8_t *>(std::malloc(static_cast<size_t>(length1 + length2))), &std::free);
    if (!joined) {
        result.status = 1;
        return 0;
    }
    if (length1 > 0)
        std::memcpy(joined.get(), data1, static_cast<size_t>(length1));
    if (length2 > 0)
        std::memcpy(joined.get() + length1, data2, static_cast<size_t>(length2));
    // joined is freed when this call returns, after decodeMemoryImage has finished with it.
    return decodeMemoryImage(joined.get(), length1 + length2, crop, result);
}

int copyMessageOut(const uint8_t *message, int length, int size, char *buffer)
{
    if (length <= 0 || size < 1 || !buffer)
        return 0;
    // At most size - 1 bytes are kept, plus a terminator, and size is returned when the message
    // was cut: length 10 with size 4 copies three bytes and returns 4, while length 3 with size 4
    // copies three bytes and returns 3.
    const int kept = length < size ? length : size - 1;
    if (kept > 0)
        std::memcpy(buffer, message, static_cast<size_t>(kept));
    buffer[kept] = '\0';
    return length < size ? length : size;
}

}  // namespace quorvex
