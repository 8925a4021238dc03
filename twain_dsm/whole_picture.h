// Decodes a picture file image only when the picture is whole and not too
// large. Qt's readers fill what a cut-off file lacks with grey and report
// success, so each format is checked before or while it is decoded: a JPEG
// must decode without a single libjpeg warning, a PNG must carry every
// chunk with a correct CRC up to IEND, a BMP all its pixel rows. The pixel
// count is checked from the header, before anything is allocated.
#pragma once

#include <QByteArray>
#include <QImage>

enum class PictureFault { None, NotAPicture, Damaged, TooManyPixels };

struct WholePicture {
    QImage image;
    PictureFault fault = PictureFault::None;
};

WholePicture DecodeWholePicture(const QByteArray &bytes, qint64 maxPixels);
