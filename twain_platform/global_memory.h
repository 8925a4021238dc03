// Global memory handles for TWAIN transfers and capability containers: a
// block is allocated, locked to reach its bytes, unlocked and freed by
// handle, whichever side of the manager allocated it. Handles are never
// reused, and every call checks its handle, so a stale or forged value from
// a data source fails cleanly instead of reaching freed memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform_export.h"

using HGLOBAL = void *;
using UINT = unsigned int;
using SIZE_T = std::size_t;
using BOOL = int;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Largest block handed out; anything larger is refused like an exhausted heap.
constexpr SIZE_T kGlobalMemoryLimit = SIZE_T{1} << 31;

// A new block, or nullptr when the size is 0, too large or memory is short.
TWAIN_PLATFORM_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's bytes; nullptr for an unknown handle. Locks nest.
TWAIN_PLATFORM_API void *GlobalLock(HGLOBAL hMem);
// Non-zero while the block is still locked afterwards.
TWAIN_PLATFORM_API BOOL GlobalUnlock(HGLOBAL hMem);
// nullptr on success, the handle itself when it is unknown.
TWAIN_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL hMem);
// The block's size in bytes, 0 for an unknown handle.
TWAIN_PLATFORM_API SIZE_T GlobalSize(HGLOBAL hMem);
// Number of live blocks, for leak checks in tests.
TWAIN_PLATFORM_API SIZE_T GlobalBlockCount();
