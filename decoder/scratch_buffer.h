// Scratch arrays for one scope. Null when memory runs out, as malloc would
// be, so the stages keep their "cannot, give up" answer without exceptions.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace quorvex {

template <typename T>
using ScratchBuffer = std::unique_ptr<T[]>;

// Uninitialised, like the malloc'ed blocks they replace: each user writes
// before it reads.
template <typename T>
ScratchBuffer<T> newScratch(size_t count)
{
    return ScratchBuffer<T>(new (std::nothrow) T[count]);
}

// Zero-filled.
template <typename T>
ScratchBuffer<T> newZeroedScratch(size_t count)
{
    return ScratchBuffer<T>(new (std::nothrow) T[count]());
}

}  // namespace quorvex
