// Pieces of the file and memory transfers that stand on their own.
#pragma once

#include "global_memory.h"
#include "twain_types.h"

// Turns the top-down strips of a memory transfer into a bottom-up DIB in
// place, and red-green-blue pixels into the DIB's blue-green-red. A block
// whose header does not describe its own bytes is left as it is.
void ReverseRows(HGLOBAL block, TW_INT16 pixelType);
