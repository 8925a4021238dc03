// The library's five C exports.
#include <cstddef>
#include <cstdlib>

#include "decode_driver.h"
#include "picture_loader.h"
#include "quorvex.h"

// The C side relies on these offsets: CropRect is four 4-byte fields, and DecodeResult holds the
// message pointer, then 4-byte fields, with cornerX and cornerY taking 16 bytes each, ending 56
// bytes past the pointer.
static_assert(sizeof(CropRect) == 16);
static_assert(offsetof(CropRect, left) == 0 && offsetof(CropRect, top) == 4 &&
              offsetof(CropRect, right) == 8 && offsetof(CropRect, bottom) == 12);
static_assert(offsetof(DecodeResult, message) == 0);
static_assert(offsetof(DecodeResult, length) == sizeof(void *));
static_assert(offsetof(DecodeResult, reserved) == sizeof(void *) + 4);
static_assert(offsetof(DecodeResult, encodation) == sizeof(void *) + 8);
static_assert(offsetof(DecodeResult, symbolSize) == sizeof(void *) + 12);
static_assert(offsetof(DecodeResult, correctedErrors) == sizeof(void *) + 16);
static_assert(offsetof(DecodeResult, status) == sizeof(void *) + 20);
static_assert(offsetof(DecodeResult, cornerX) == sizeof(void *) + 24);
static_assert(offsetof(DecodeResult, cornerY) == sizeof(void *) + 40);
static_assert(sizeof(DecodeResult) == sizeof(void *) + 14 * 4);

namespace {

// No exception may leave the library: running out of memory inside a call
// (the decoder's own buffers are std::vectors) reads as "no symbol", as a
// failed allocation always has.
template <typename Call>
int withoutExceptions(Call &&call) noexcept
{
    // Any exception, not only a failed allocation, becomes a return of 0.
    try {
        return call();
    } catch (...) {
        return 0;
    }
}

int finishMemoryCall(int decoded, DecodeResult &result, int size, char *buffer)
{
    // Nothing is copied unless a symbol was decoded, but result.message is freed either way;
    // result starts value-initialised, so an untouched message is null and free ignores it.
    const int returned =
        decoded ? quorvex::copyMessageOut(result.message, result.length, size, buffer) : 0;
    std::free(result.message);
    return returned;
}

}  // namespace

extern "C" {

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage1(const char *path, int size, char *buffer)
{
    // A null path or buffer, or a size below 1, returns 0 before any work.
    if (!path || size < 1 || !buffer)
        return 0;
    uint8_t *message = nullptr;
    const int returned = withoutExceptions([&] {
        const int length = quorvex::decodeFileRoute(path, &message, quorvex::Looks::kFirstAndSecond);
        // -1 for a file that is no picture passes through unchanged; otherwise the caller gets
        // min(length, size).
        return length < 0 ? -1 : quorvex::copyMessageOut(message, length, size, buffer);
    });
    // message starts null and is freed after the copy whether or not decoding succeeded.
    std::free(message);
    return returned;
}

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage2(const uint8_t *data, int length, int size,
                                              char *buffer)
{
    if (size < 1 || !buffer)
        return 0;
    DecodeResult result{};
    const int decoded = withoutExceptions([&] {
        // A null crop asks for the whole image.
        return quorvex::decodeMemoryImage(data, length, nullptr, result, quorvex::Looks::kFirstAndSecond);
    });
    return finishMemoryCall(decoded, result, size, buffer);
}

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage3(const uint8_t *data, int length, int size,
                                              char *buffer, const CropRect *rect)
{
    // Unlike QuorvexImage2, this export requires a crop rectangle.
    if (size < 1 || !buffer || !rect)
        return 0;
    DecodeResult result{};
    const int decoded = withoutExceptions([&] {
        return quorvex::decodeMemoryImage(data, length, rect, result, quorvex::Looks::kFirstAndSecond);
    });
    return finishMemoryCall(decoded, result, size, buffer);
}

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage4(const uint8_t *data1, int length1,
                                              const uint8_t *data2, int length2, int size,
                                              char *buffer, const CropRect *rect)
{
    if (size < 1 || !buffer || !rect)
        return 0;
    DecodeResult result{};
    const int decoded = withoutExceptions([&] {
        // Both pieces are joined before decoding, with the same crop rule as QuorvexImage3.
        return quorvex::decodeMemoryImagePieces(data1, length1, data2, length2, rect, result,
                                                 quorvex::Looks::kFirstAndSecond);
    });
    return finishMemoryCall(decoded, result, size, buffer);
}

QUORVEX_EXPORT void QUORVEX_CALL FreeResultBuffer(void *block)
{
    // Releases with std::free, the counterpart of the malloc'ed blocks the file variant hands out.
    std::free(block);
}

}  // extern "C"
