// The manager library's only export.
#include <memory>

#include "source_manager.h"

namespace {

// Lives as long as the library is loaded; unloading closes what is left open.
SourceManager &manager()
{
    static SourceManager instance;
    return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest,
                                                                     TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                     TW_MEMREF pData)
{
    return manager().Entry(pOrigin, pDest, DG, DAT, MSG, pData);
}
