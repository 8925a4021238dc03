/*
 * Sizes and places an image widget so its picture fits an area: the picture keeps its natural size
 * when it fits, otherwise it is scaled down by the larger of its two ratios, and it is then
 * centred with half-away rounding.
 */
#include "fit_image.h"

#include <algorithm>
#include <cmath>

#include "controls/U_Image.h"

namespace {

int roundHalfAway(double value)
{
    // std::round rounds halves away from zero; the clamp keeps the int conversion in range.
    return static_cast<int>(std::clamp(std::round(value), -1.0e9, 1.0e9));
}

}  // namespace

void FitImage(TImage *image, int areaWidth, int areaHeight, int leftOffset, int topOffset)
{
    const int w = image->Picture().width();
    const int h = image->Picture().height();
    int width = w;
    int height = h;
    if (areaWidth <= 0 || areaHeight <= 0) {
        // Nothing fits into an area of no size.
        width = 0;
        height = 0;
        image->setStretch(true);
    } else if (areaWidth < w || areaHeight < h) {
        const double byWidth = static_cast<double>(w) / areaWidth;
        const double byHeight = static_cast<double>(h) / areaHeight;
        // Picture 400x200 into 100x100: byWidth 4, byHeight 2, so width 100 and height 50, placed
        // (100 - 50) / 2 = 25 below topOffset.
        if (byWidth >= byHeight) {
            width = areaWidth;
            height = roundHalfAway(h / byWidth);
        } else {
            height = areaHeight;
            width = roundHalfAway(w / byHeight);
        }
        image->setStretch(true);
    }
    image->setGeometry(leftOffset + roundHalfAway((areaWidth - width) / 2.0),
                       topOffset + roundHalfAway((areaHeight - height) / 2.0), width, height);
}
