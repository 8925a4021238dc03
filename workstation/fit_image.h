// Fitting a picture into an area: never enlarged, scaled down to fit with its
// proportions kept, centred in the area.
#pragma once

class TImage;

// Gives `image` its picture's natural size when that fits into
// areaWidth x areaHeight, otherwise the largest size of the same proportions
// that fits (stretching switched on); then centres it in the area whose
// top-left corner is (leftOffset, topOffset).
void FitImage(TImage *image, int areaWidth, int areaHeight, int leftOffset, int topOffset);
