/*
 * Finds a scan's box result by its box number, or gives null.
 */
#include "scan_result.h"

const BoxResult *ScanResult::Box(int box) const
{
    for (const BoxResult &result : Boxes)
        if (result.Box == box)
            return &result;
    return nullptr;
}
