/*
 * Answers DAT_CAPABILITY triplets for three stored 16-bit settings and two boolean feeder
 * capabilities that stay off. Negotiate first picks the item type, current value and default for
 * the capability. The message then decides whether to report one of them, restore the default, or
 * check and store a new value. Every answer is a one-value container.
 */
#include "capability_table.h"

#include "twain_records.h"

// Same values as the field initialisers and the defaults Negotiate reports.
void CapabilityTable::Reset()
{
    xferMech_ = TWSX_NATIVE;
    units_ = TWUN_INCHES;
    pixelFlavor_ = TWPF_CHOCOLATE;
}

TW_UINT16 CapabilityTable::Negotiate(TW_UINT16 msg, TW_CAPABILITY *cap, bool settable)
{
    struct Entry {
        TW_UINT16 itemType;
        TW_UINT32 current;
        TW_UINT32 byDefault;
    };
    Entry entry{};
    switch (cap->Cap) {
    case ICAP_XFERMECH:
        entry = {TWTY_UINT16, xferMech_, TWSX_NATIVE};
        break;
    case ICAP_UNITS:
        entry = {TWTY_UINT16, units_, TWUN_INCHES};
        break;
    case ICAP_PIXELFLAVOR:
        entry = {TWTY_UINT16, pixelFlavor_, TWPF_CHOCOLATE};
        break;
    case CAP_FEEDERENABLED:
    case CAP_AUTOFEED:
        // Flatbeds: no feeder, so neither can be switched on.
        entry = {TWTY_BOOL, 0, 0};
        break;
    default:
        // An unlisted capability is refused before the message is looked at, so no triplet on it
        // succeeds.
        return TWCC_CAPUNSUPPORTED;
    }

    // The feeder capabilities have no field, so store leaves them reported as 0.
    auto store = [&](TW_UINT32 value) {
        switch (cap->Cap) {
        case ICAP_XFERMECH:
            xferMech_ = static_cast<TW_UINT16>(value);
            break;
        case ICAP_UNITS:
            units_ = static_cast<TW_UINT16>(value);
            break;
        case ICAP_PIXELFLAVOR:
            pixelFlavor_ = static_cast<TW_UINT16>(value);
            break;
        default:
            break;
        }
    };
    auto answer = [&](TW_UINT32 value) {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = NewOneValue(entry.itemType, value);
        // A null container from NewOneValue becomes TWCC_LOWMEMORY, with ConType already set.
        return cap->hContainer ? TWCC_SUCCESS : TWCC_LOWMEMORY;
    };

    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
        return answer(entry.current);
    case MSG_GETDEFAULT:
        return answer(entry.byDefault);
    case MSG_RESET:
        if (!settable)
            return TWCC_SEQERROR;
        store(entry.byDefault);
        return answer(entry.byDefault);
    case MSG_SET: {
        if (!settable)
            return TWCC_SEQERROR;
        TW_ONEVALUE value{};
        if (cap->ConType != TWON_ONEVALUE || !ReadOneValue(cap->hContainer, value))
            return TWCC_BADVALUE;
        bool allowed = false;
        switch (cap->Cap) {
        case ICAP_XFERMECH:
            allowed = value.Item <= TWSX_MEMORY;
            break;
        case ICAP_UNITS:
            allowed = value.Item == TWUN_INCHES || value.Item == TWUN_CENTIMETERS;
            break;
        case ICAP_PIXELFLAVOR:
            allowed = value.Item == TWPF_CHOCOLATE || value.Item == TWPF_VANILLA;
            break;
        default:
            // The feeder switches accept only 0, off.
            allowed = value.Item == 0;
            break;
        }
        if (!allowed)
            return TWCC_BADVALUE;
        store(value.Item);
        return TWCC_SUCCESS;
    }
    default:
        return TWCC_CAPBADOPERATION;
    }
}
