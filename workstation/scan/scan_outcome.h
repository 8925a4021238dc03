// What processing one scanned image gave: the counts of each box, or why it
// stopped. The window tells the operator, the unattended command its caller.
#pragma once

#include <QString>

#include <vector>

enum class ScanFailure {
    None,
    NoDecoder,          // the decoder library is not loaded
    RunFolder,          // no private folder for the position images
    TemplateValues,     // a box's values are not whole numbers
    BoxOutsideScan,     // the box, or whole positions of it, lie outside the scanned image
    BoxTooLarge,        // the box region is empty or absurdly large
    GridSize,           // rows or columns below 1, or more positions than a box can have
    PositionsTooSmall,  // the box is cut into positions of less than a pixel
    PositionFile,       // a position or box image could not be written or read back
};

struct BoxCounts {
    int Decoded = 0;
    int Failed = 0;
};

struct ScanOutcome {
    ScanFailure Failure = ScanFailure::None;
    int Box = 0;      // the box the failure concerns; 0 for none
    QString Detail;   // the system's reason, where there is one
    std::vector<BoxCounts> Boxes;  // one per box processed, in order

    bool Succeeded() const { return Failure == ScanFailure::None; }
};
