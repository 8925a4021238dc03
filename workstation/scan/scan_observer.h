// Follows one scan's processing as it goes, so that a window can repaint
// between positions; every step is optional.
#pragma once

#include "box_result.h"

class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // A box's processing begins; nothing of it is known yet.
    virtual void BoxStarted(const BoxResult &) {}
    // The box is cut from the scan: Image holds it, not yet marked.
    virtual void BoxCut(const BoxResult &) {}
    // Its positions are laid out and are about to be decoded.
    virtual void DecodingStarted(const BoxResult &) {}
    // One more position decoded; its ring is on the box's Image.
    virtual void PositionDecoded(const BoxResult &, const PositionResult &) {}
    // Decoding ended, whether every position was decoded or not.
    virtual void DecodingEnded(const BoxResult &) {}
    // Every position decoded; the marked image is not yet read back.
    virtual void PositionsDecoded(const BoxResult &) {}
    // The box is done: Image is the marked image as read back from its file.
    virtual void BoxFinished(const BoxResult &) {}
};
