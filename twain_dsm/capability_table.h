// The capabilities a source negotiates with its application: the transfer
// mechanism, units and pixel flavour it keeps, and the feeder switches that
// a flatbed answers but never turns on.
#pragma once

#include "twain_types.h"

class CapabilityTable {
public:
    // The defaults, as every MSG_OPENDS finds them.
    void Reset();

    TW_UINT16 XferMech() const { return xferMech_; }
    TW_UINT16 Units() const { return units_; }
    TW_UINT16 PixelFlavor() const { return pixelFlavor_; }

    // One DAT_CAPABILITY triplet; MSG_SET and MSG_RESET only while
    // `settable` (state 4). TWCC_SUCCESS, or the condition it fails with.
    TW_UINT16 Negotiate(TW_UINT16 msg, TW_CAPABILITY *cap, bool settable);

private:
    TW_UINT16 xferMech_ = TWSX_NATIVE;
    TW_UINT16 units_ = TWUN_INCHES;
    TW_UINT16 pixelFlavor_ = TWPF_CHOCOLATE;
};
