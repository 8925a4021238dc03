// Decodes a JPEG file image with libjpeg, refusing what Qt's reader lets
// pass: libjpeg answers a cut-off or corrupt file with a warning and grey
// rows, here every warning fails the picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

enum class JpegFault { None, Damaged, TooManyPixels };

struct StrictJpeg {
    QImage image;  // grey for one component, RGB otherwise
    JpegFault fault = JpegFault::None;
};

StrictJpeg DecodeStrictJpeg(const QByteArray &bytes, qint64 maxPixels);
