// Turning a DIB held in memory into the bitmap handed to the capture event.
#pragma once

#include <QImage>
#include <cstddef>

// The bitmap a display would make of the DIB: 1-bit images become a
// monochrome bitmap (each colour-table entry taken to the nearer of black and
// white), every other depth a 32-bit RGB image. The DIB is read as hostile:
// a header, colour table or pixel area that does not fit `size` bytes, an
// unknown depth or compression, or an absurd size gives a null image.
QImage ImageFromDib(const unsigned char *dib, std::size_t size);
