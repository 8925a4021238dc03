// Capability calls as the application makes them to its open source.
#pragma once

#include <QString>
#include <functional>

#include "twain_types.h"

// One triplet addressed to the open source.
using SourceCall = std::function<TW_UINT16(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)>;

// MSG_GET or MSG_GETCURRENT of a capability: the source allocates the
// container, we read its Item (0 when it holds none) and free it.
TW_UINT16 GetOneValue(const SourceCall &callSource, TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 conType,
                      TW_UINT32 &item, TW_UINT16 *answerConType);

// What is reported when one call of SwitchOn is refused; an empty text
// lets that refusal pass without a report.
struct SwitchOnReports {
    QString get;
    QString set;
    QString readBack;
};

// Turns a boolean capability on: queries it, and when it is off writes TRUE
// into the source's container (or a new one) and sends it back, then reads
// it back. TWRC_SUCCESS only when the source ends up with it on; a
// read-back that is still off fails without a report.
TW_UINT16 SwitchOn(const SourceCall &callSource, TW_UINT16 cap, const SwitchOnReports &reports,
                   const std::function<void(const QString &)> &report);
