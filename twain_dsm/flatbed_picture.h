// The virtual flatbed's picture file, loaded so that a scan ends at once
// with a condition code instead of hanging or delivering a partial picture:
// regular files only, opened without blocking, at most kFlatbedMaxFileBytes
// read, at most kFlatbedMaxPixels decoded, and only a whole picture taken.
#pragma once

#include <QImage>
#include <QString>

#include "twain_types.h"

// Admits a 216 x 297 mm scan at 600 dpi (35.8 million pixels).
inline constexpr qint64 kFlatbedMaxPixels = 40'000'000;
// Four bytes for each of those pixels (an uncompressed 32-bit BMP), plus headers.
inline constexpr qint64 kFlatbedMaxFileBytes = kFlatbedMaxPixels * 4 + 1024 * 1024;

struct FlatbedPicture {
    QImage image;                         // null on failure
    TW_UINT16 condition = TWCC_SUCCESS;   // why there is no image
};

FlatbedPicture LoadFlatbedPicture(const QString &path);
