#include "far_edge_search.h"

#include <atomic>

namespace quorvex {
namespace {

// Process-wide by design, read back by the rescue re-scan of a later
// candidate or call. Atomics keep concurrent memory-route calls free of data
// races; they may still see each other's values, which is accepted.
std::atomic<float> g_topMinimum{0.0f};
std::atomic<float> g_topMaximum{0.0f};
std::atomic<float> g_topMid{0.0f};

}  // namespace

TopEdgeContrast lastTopEdgeContrast()
{
    return {g_topMinimum.load(std::memory_order_relaxed),
            g_topMaximum.load(std::memory_order_relaxed),
            g_topMid.load(std::memory_order_relaxed)};
}

int searchTopEdge(SymbolCandidate &, DecodeContext &)
{
    return 0;  // arrives with the reading stages
}

int searchRightEdge(SymbolCandidate &, DecodeContext &)
{
    return 0;  // arrives with the reading stages
}

}  // namespace quorvex
