// What one box of a scan gave: its image as cut and marked, and each of its
// positions.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

#include "position_result.h"
#include "scan_outcome.h"

struct BoxResult {
    int Box = 0;         // 1 or 2
    QString Caption;     // the caption of the box's page
    int Rows = 0;
    int Columns = 0;
    QRect Region;        // the box in the scanned image's pixels
    // The box cut from the scan, each position ringed as it was decoded:
    // blue for a code read, red for none.
    QImage Image;
    // One per position, in number order, once decoding has begun.
    std::vector<PositionResult> Positions;

    BoxCounts Counts() const;
    // "n;" for each decoded position, in number order.
    QString DecodedPositions() const;
};
