// Decode contexts for tests that drive the driver's steps one by one.
#pragma once

#include <cstdlib>
#include <cstring>

#include "decode_driver.h"
#include "symbol_renderer.h"

namespace decode_context_fixture {

using Context = quorvex::ContextPtr;
using quorvex::newContext;

// A context whose working image is the picture (rows flipped: row 0 at the bottom).
inline Context contextWith(const testing_support::GreyPicture &picture)
{
    Context c = newContext();
    const size_t w = static_cast<size_t>(picture.width), h = static_cast<size_t>(picture.height);
    auto *plane = static_cast<uint8_t *>(std::malloc(w * h));
    for (size_t y = 0; y < h; ++y)
        std::memcpy(plane + y * w, picture.pixels.data() + (h - 1 - y) * w, w);
    quorvex::adoptPlane(c->image, plane, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    return c;
}

}  // namespace decode_context_fixture
