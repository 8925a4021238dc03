// One decode call from image to result: context, reading, driver, release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "decode_driver.h"
#include "image_readers.h"
#include "malloc_block.h"
#include "picture_loader.h"
#include "scratch_buffer.h"
#include "second_look.h"

namespace quorvex {

// Default-initialised, so the sample grids are left as they come.
ContextPtr newContext()
{
    return ContextPtr(new (std::nothrow) DecodeContext);
}

namespace {

// The memory image read again for the second look: the first pass works on
// its planes in place (filtering, magnifying).
int secondLookAtMemoryImage(const uint8_t *data, int64_t length, const CropRect *crop,
                            DecodeResult &result)
{
    GrayImage image;
    const int read = crop ? readBmpMemoryCropped(image, data, length, *crop)
                          : readBmpMemory(image, data, length);
    return read && secondLook(image, result);
}

// Hands the decoded message over as the file variant does: a malloc'ed
// block of length + 1 bytes, zero terminated.
int messageOf(DecodeResult &result, uint8_t **message)
{
    const int32_t length = result.length > 0 ? result.length : 0;
    auto *block = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (block && length > 0)
        std::memcpy(block, result.message, static_cast<size_t>(length));
    std::free(result.message);
    result.message = nullptr;
    *message = block;
    return block ? length : 0;
}

// Second and last attempt of the file route: the picture loaded by content
// and halved, decoded in memory so that no file is ever shared with another
// call or followed; then the second look at the whole picture. Returns -1
// when the file cannot be loaded as a picture at all.
int decodeByContent(const char *path, uint8_t **message, Looks looks)
{
    RgbPicture picture{};
    if (!loadPicture(path, picture))
        return -1;
    const MallocBlock<uint8_t> ownedRgb(picture.rgb);
    RgbPicture half{};
    const int halved = halvePicture(picture, half);
    int length = halved ? decodePicture(half, message) : 0;
    releasePicture(half);
    if (length > 0 || *message || looks == Looks::kFirstOnly)
        return length;
    GrayImage image;
    DecodeResult result{};
    if (readPicture(image, picture) && secondLook(image, result))
        length = messageOf(result, message);
    return length;
}

}  // namespace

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

int decodeFileRoute(const char *path, uint8_t **message, Looks looks)
{
    int length = decodeImageFile(path, message);
    if (length > 0)
        return length;
    std::free(*message);
    *message = nullptr;
    return decodeByContent(path, message, looks);
}

int decodeMemoryImage(const uint8_t *data, int64_t length, const CropRect *crop,
                      DecodeResult &result, Looks looks)
{
    result.length = 0;
    ContextPtr context = newContext();
    const int read = context && data && length >= 0 &&
                     (crop ? readBmpMemoryCropped(context->image, data, length, *crop)
                           : readBmpMemory(context->image, data, length));
    if (!read) {
        result.status = static_cast<int32_t>(CallStatus::kUnreadable);
        return 0;
    }
    if (decodeMemory(*context, result))
        return 1;
    context.reset();
    return looks == Looks::kFirstAndSecond && secondLookAtMemoryImage(data, length, crop, result);
}

int decodeMemoryImagePieces(const uint8_t *data1, int64_t length1, const uint8_t *data2,
                            int64_t length2, const CropRect *crop, DecodeResult &result,
                            Looks looks)
{
    result.length = 0;
    if (length1 < 0 || length2 < 0 || (length1 > 0 && !data1) || (length2 > 0 && !data2) ||
        length1 + length2 > INT32_MAX || length1 + length2 == 0) {
        result.status = static_cast<int32_t>(CallStatus::kUnreadable);
        return 0;
    }
    const ScratchBuffer<uint8_t> joined = newScratch<uint8_t>(static_cast<size_t>(length1 + length2));
    if (!joined) {
        result.status = static_cast<int32_t>(CallStatus::kUnreadable);
        return 0;
    }
    if (length1 > 0)
        std::memcpy(joined.get(), data1, static_cast<size_t>(length1));
    if (length2 > 0)
        std::memcpy(joined.get() + length1, data2, static_cast<size_t>(length2));
    return decodeMemoryImage(joined.get(), length1 + length2, crop, result, looks);
}

int copyMessageOut(const uint8_t *message, int length, int size, char *buffer)
{
    if (length <= 0 || size < 1 || !buffer)
        return 0;
    const int kept = length < size ? length : size - 1;
    if (kept > 0)
        std::memcpy(buffer, message, static_cast<size_t>(kept));
    buffer[kept] = '\0';
    return length < size ? length : size;
}

}  // namespace quorvex
