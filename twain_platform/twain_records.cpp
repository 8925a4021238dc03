/*
 * Builds and reads TW_ONEVALUE containers through the global memory calls and fills a TW_IDENTITY
 * from IdentityFields. Each container call checks GlobalSize before locking, copies with memcpy
 * and unlocks, so the block's lock count is back where it was on return.
 */
#include "twain_records.h"

#include "global_memory.h"

TW_HANDLE NewOneValue(TW_UINT16 itemType, TW_UINT32 item)
{
    TW_HANDLE container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    // A failed GlobalAlloc gives nullptr, whose size reads as 0, so the write fails and nullptr is
    // returned.
    if (!WriteOneValue(container, itemType, item)) {
        GlobalFree(container);
        return nullptr;
    }
    return container;
}

bool WriteOneValue(TW_HANDLE container, TW_UINT16 itemType, TW_UINT32 item)
{
    if (GlobalSize(container) < sizeof(TW_ONEVALUE))
        return false;
    void *bytes = GlobalLock(container);
    if (!bytes)
        return false;
    const TW_ONEVALUE value{itemType, item};
    std::memcpy(bytes, &value, sizeof value);
    GlobalUnlock(container);
    return true;
}

bool ReadOneValue(TW_HANDLE container, TW_ONEVALUE &value)
{
    if (GlobalSize(container) < sizeof value)
        return false;
    const void *bytes = GlobalLock(container);
    if (!bytes)
        return false;
    std::memcpy(&value, bytes, sizeof value);
    GlobalUnlock(container);
    return true;
}

TW_IDENTITY MakeIdentity(const IdentityFields &fields)
{
    // Zeroed first, so Id and every field not set below stay 0.
    TW_IDENTITY identity{};
    identity.Version.MajorNum = fields.majorNum;
    identity.Version.MinorNum = fields.minorNum;
    identity.Version.Language = fields.language;
    identity.Version.Country = fields.country;
    CopyText(identity.Version.Info, fields.info);
    identity.ProtocolMajor = fields.protocolMajor;
    identity.ProtocolMinor = fields.protocolMinor;
    identity.SupportedGroups = fields.supportedGroups;
    CopyText(identity.Manufacturer, fields.manufacturer);
    CopyText(identity.ProductFamily, fields.productFamily);
    CopyText(identity.ProductName, fields.productName);
    return identity;
}
