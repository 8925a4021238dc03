// libTWAIN_32.so for the component's tests: forwards DSM_Entry to the
// scripted manager in the test program and notes its own loading and
// unloading there.
#include <dlfcn.h>

#include "twain_types.h"

namespace {

using Entry = TW_UINT16 (*)(TW_IDENTITY *, TW_IDENTITY *, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);
using Note = void (*)(const char *);

void note(const char *what)
{
    if (auto function = reinterpret_cast<Note>(dlsym(RTLD_DEFAULT, "ScriptedDsmNote")))
        function(what);
}

__attribute__((constructor)) void loaded()
{
    note("load");
}

__attribute__((destructor)) void unloaded()
{
    note("unload");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest,
                                                                     TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                     TW_MEMREF pData)
{
    auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "ScriptedDsmEntry"));
    return entry ? entry(pOrigin, pDest, DG, DAT, MSG, pData) : TWRC_FAILURE;
}
