// The memory readers on arbitrary bytes: the first 16 bytes are the crop
// rectangle, the rest is the BMP file image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(CropRect))
        return 0;
    CropRect rect;
    std::memcpy(&rect, data, sizeof rect);
    const uint8_t *block = data + sizeof rect;
    const auto length = static_cast<int64_t>(size - sizeof rect);

    quorvex::GrayImage image;
    quorvex::resetImage(image);
    if (quorvex::readBmpMemoryCropped(image, block, length, rect))
        quorvex::releaseImage(image);
    if (quorvex::readBmpMemory(image, block, length))
        quorvex::releaseImage(image);
    return 0;
}
