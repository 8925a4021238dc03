// The decode driver: scan grid, candidate validation, rescue, and the two
// routes (file and memory) that the exports call.
#pragma once

#include <cstdint>
#include <memory>

#include "decode_context.h"
#include "picture_loader.h"
#include "quorvex.h"
#include "second_look.h"

namespace quorvex {

int search(DecodeContext &context, int intervalsX, int intervalsY);
int scanSegment(DecodeContext &context, int32_t direction, int32_t fixed, int32_t start,
                int32_t length);
int validatePass1(DecodeContext &context);
int validatePass2(DecodeContext &context);
int rescanLine(DecodeContext &context, int32_t direction, int32_t position);
void addRegion(DecodeContext &context, const SymbolCandidate &candidate);
void addContrast(DecodeContext &context, const SymbolCandidate &candidate);

// Releases every candidate of the table; status back to "no symbol".
void resetCandidateTable(DecodeContext &context);

// File variant: on success hands a malloc'ed block of length + 1 bytes (zero
// terminated) to the caller and returns the length; otherwise 0.
int decodeFile(DecodeContext &context, uint8_t **message);
// Memory variant: fills the result; 1 when a symbol was decoded.
int decodeMemory(DecodeContext &context, DecodeResult &result);

using ContextPtr = std::unique_ptr<DecodeContext>;
// A fresh context, or null when memory runs out.
ContextPtr newContext();

// Whole calls: context created, image read, driver run, everything released.
int decodeImageFile(const char *path, uint8_t **message);
// The file route whole: the file read by its extension, then by content at
// half size, then (unless first only) the second look. Like decodeImageFile,
// or -1 when the file is no picture at all.
int decodeFileRoute(const char *path, uint8_t **message, Looks looks);
// The file variant on a picture already in memory, read as the BMP reader
// reads a 24-bit BMP file of it.
int decodePicture(const RgbPicture &picture, uint8_t **message);
int decodeMemoryImage(const uint8_t *data, int64_t length, const CropRect *crop,
                      DecodeResult &result, Looks looks);
// The image arrives in two pieces that are joined first.
int decodeMemoryImagePieces(const uint8_t *data1, int64_t length1, const uint8_t *data2,
                            int64_t length2, const CropRect *crop, DecodeResult &result,
                            Looks looks);

// Copies a message into a caller's buffer of size bytes, cut to size - 1
// bytes and terminated; returns min(length, size).
int copyMessageOut(const uint8_t *message, int length, int size, char *buffer);

}  // namespace quorvex
