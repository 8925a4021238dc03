/*
 * Wraps DAT_CAPABILITY triplets sent through a caller-supplied SourceCall. GetOneValue queries one
 * value and frees the source's container. SwitchOn builds on it to get, set and read back a
 * boolean, freeing each container it receives.
 */
#include "capability_calls.h"

#include "global_memory.h"
#include "twain_records.h"

namespace {

// The Item of a container, 0 when the block is not one.
TW_UINT32 itemOf(TW_HANDLE container)
{
    // Zero-initialised, so a container that ReadOneValue cannot read yields Item 0.
    TW_ONEVALUE value{};
    ReadOneValue(container, value);
    return value.Item;
}

}  // namespace

TW_UINT16 GetOneValue(const SourceCall &callSource, TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 conType,
                      TW_UINT32 &item, TW_UINT16 *answerConType)
{
    // Cleared first, so a failed call leaves the caller with 0 rather than a stale value.
    item = 0;
    TW_CAPABILITY query{cap, conType, nullptr};
    const TW_UINT16 rc = callSource(DG_CONTROL, DAT_CAPABILITY, msg, &query);
    if (rc != TWRC_SUCCESS)
        return rc;
    if (answerConType)
        *answerConType = query.ConType;
    item = itemOf(query.hContainer);
    GlobalFree(query.hContainer);
    return rc;
}

TW_UINT16 SwitchOn(const SourceCall &callSource, TW_UINT16 cap, const SwitchOnReports &reports,
                   const std::function<void(const QString &)> &report)
{
    auto refused = [&](const QString &text, TW_UINT16 rc) {
        if (!text.isEmpty())
            report(text);
        return rc;
    };
    // Queried into a container that is then written and sent back.
    TW_CAPABILITY query{cap, TWON_ONEVALUE, nullptr};
    TW_UINT16 rc = callSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &query);
    if (rc != TWRC_SUCCESS)
        return refused(reports.get, rc);
    // When the capability is already on, nothing is sent and the queried container is freed.
    if (itemOf(query.hContainer) != 0) {
        GlobalFree(query.hContainer);
        return TWRC_SUCCESS;
    }
    TW_HANDLE container = query.hContainer;
    // When the source's container cannot be rewritten, a fresh one-value container is made. If
    // that also fails, the set counts as TWRC_FAILURE without any call.
    if (!WriteOneValue(container, TWTY_BOOL, 1)) {
        GlobalFree(container);
        container = NewOneValue(TWTY_BOOL, 1);
    }
    TW_CAPABILITY set{cap, TWON_ONEVALUE, container};
    rc = container ? callSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set) : TWRC_FAILURE;
    GlobalFree(container);
    if (rc != TWRC_SUCCESS)
        return refused(reports.set, rc);
    TW_UINT32 item = 0;
    rc = GetOneValue(callSource, cap, MSG_GET, TWON_ONEVALUE, item, nullptr);
    if (rc != TWRC_SUCCESS)
        return refused(reports.readBack, rc);
    return item == 0 ? TWRC_FAILURE : TWRC_SUCCESS;
}
