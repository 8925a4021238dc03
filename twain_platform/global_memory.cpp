/*
 * Keeps global memory blocks in one process-wide registry keyed by a counter, so a handle is a
 * lookup key and never a pointer. GlobalAlloc takes bytes from malloc or calloc and registers them
 * under the next number. GlobalLock, GlobalUnlock, GlobalFree and GlobalSize each look the handle
 * up under the registry's mutex and return their failure value for a number not in the map. The
 * lock count is only counted: GlobalFree releases a block whether or not it is locked.
 */
#include "global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    unsigned char *bytes = nullptr;
    SIZE_T size = 0;
    unsigned lockCount = 0;
};

// Handles count up from a value well above the 32 that native transfers
// treat as "no image", in steps that keep them aligned like pointers.
constexpr std::uintptr_t kFirstHandle = 0x10000;
constexpr std::uintptr_t kHandleStep = 0x10;

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::uintptr_t next = kFirstHandle;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // Size 0 and anything above kGlobalMemoryLimit are refused before any allocation, so no
    // registered block is empty or over the limit.
    if (dwBytes == 0 || dwBytes > kGlobalMemoryLimit)
        return nullptr;
    auto *bytes = static_cast<unsigned char *>((uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes, 1)
                                                                         : std::malloc(dwBytes));
    if (!bytes)
        return nullptr;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const std::uintptr_t handle = r.next;
    // The counter moves on before the insert, so a failed insert still uses up its number:
    // 0x10000, then 0x10010, and no value is handed out twice.
    r.next += kHandleStep;
    try {
        r.blocks.emplace(handle, Block{bytes, dwBytes, 0});
    } catch (const std::bad_alloc &) {
        std::free(bytes);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(handle);
}

void *GlobalLock(HGLOBAL hMem)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (it == r.blocks.end())
        return nullptr;
    ++it->second.lockCount;
    return it->second.bytes;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (it == r.blocks.end() || it->second.lockCount == 0)
        return 0;
    // The count after the decrement decides the result: locked twice, the first unlock gives 1 and
    // the second 0; an unlocked block stays at 0 and gives 0.
    return --it->second.lockCount != 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (it == r.blocks.end())
        return hMem;
    std::free(it->second.bytes);
    r.blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
    return it == r.blocks.end() ? 0 : it->second.size;
}

SIZE_T GlobalBlockCount()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.blocks.size();
}
