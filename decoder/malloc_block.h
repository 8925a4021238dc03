// Blocks from malloc or calloc owned by a std::unique_ptr: the decoder hands
// malloc'ed blocks across its C interface, so it allocates that way inside.
#pragma once

#include <cstdlib>
#include <memory>

namespace quorvex {

struct FreeBlock {
    void operator()(void *block) const { std::free(block); }
};

template <typename T>
using MallocBlock = std::unique_ptr<T, FreeBlock>;

}  // namespace quorvex
