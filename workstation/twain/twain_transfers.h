// The image transfers of the acquisition component: native (TWSX_NATIVE),
// file (TWSX_FILE) and buffered memory (TWSX_MEMORY). Each runs from the
// source's MSG_XFERREADY until nothing is pending, on the connection that
// its TransferLink stands for.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "global_memory.h"
#include "capability_calls.h"
#include "twain_types.h"

// What a transfer needs of the component that runs it.
struct TransferLink {
    SourceCall callSource;
    // A failure the transfer goes on after (or abandons by itself).
    std::function<void(const QString &)> report;
    // Disables and closes the source and closes the manager.
    std::function<void()> closeAll;
    // Whether the source is still enabled, so that pending images can be reset.
    std::function<bool()> sourceEnabled;
    // Whether anybody takes the images; if not they are freed undelivered.
    std::function<bool()> imagesWanted;
    // Hands over one finished transfer; nullptr for a failed or cancelled one.
    std::function<void(const QImage *)> deliver;
    // The file to transfer into, empty for the source's default.
    std::function<QString()> fileName;
};

void DoNativeTransfer(const TransferLink &link);
void DoFileTransfer(const TransferLink &link);
void DoMemTransfer(const TransferLink &link);

// Ends a transfer loop that cannot take its image: discards what is pending
// and closes the connection, so the next Acquire starts afresh.
void AbandonTransfers(const TransferLink &link);
// Hands the DIB in the block over as a bitmap and frees the block; a block
// that cannot be read counts as a failed transfer.
void DeliverImage(const TransferLink &link, HGLOBAL block);
// The DIB of a .bmp file in a new block, nullptr when it cannot be read whole.
HGLOBAL ReadBitmapFile(const QString &fileName);
// Turns the top-down strips of a memory transfer into a bottom-up DIB in
// place, and red-green-blue pixels into the DIB's blue-green-red. A block
// whose header does not describe its own bytes is left as it is.
void ReverseRows(HGLOBAL block, TW_INT16 pixelType);
