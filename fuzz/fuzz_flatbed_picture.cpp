// The virtual flatbed's picture check and decoding on arbitrary bytes, with a
// small pixel limit so that a header may claim more than is allowed.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "whole_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const WholePicture picture = DecodeWholePicture(bytes, 4'000'000);
    if (picture.fault == PictureFault::None && qint64(picture.image.width()) * picture.image.height() > 4'000'000)
        __builtin_trap();
    return 0;
}
