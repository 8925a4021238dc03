// The files a scan writes into its private folder and deletes again: one
// bitmap per vial position for the decoder, and each marked box image.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// "YYYYMMDDHHMMSSZZZ.bmp": 17 digits of local time to the millisecond.
QString PositionFileName(const QDateTime &time);
// prefix + "YYMMDDHHMMSSZZZ.bmp", e.g. "Img_Square_" + 15 digits.
QString BoxImageFileName(const QString &prefix, const QDateTime &time);

// `image` as a Windows bitmap file: 24 bits per pixel, uncompressed, 40-byte
// information header, rows bottom-up and padded to 4 bytes. Empty for a null
// image or one too large for the format.
QByteArray BitmapFileBytes(const QImage &image);
// Writes BitmapFileBytes(image) to a scan's private scratch file. A null image
// writes nothing. Returns false when the file could not be written whole.
bool WriteBitmapFile(const QString &path, const QImage &image);
