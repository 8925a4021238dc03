// The workstation's one binding to the decoder library: loaded at window
// creation, looked up by name, kept until the process ends.
#pragma once

#include <QString>

#include "quorvex.h"

using QuorvexImage1Function = decltype(&QuorvexImage1);

// File name of the library in the program directory.
inline constexpr char kDecoderLibraryFile[] = "libQuorvex.so";
// The decoder is told that the result buffer holds one byte less, so a cut
// message always ends in a NUL.
inline constexpr int kResultBufferSize = 1024;

struct DecoderBinding {
    void *Library = nullptr;
    QuorvexImage1Function QuorvexImage1 = nullptr;
    char ResultBuffer[kResultBufferSize + 1] = {};
    // Why the last BindDecoder failed; empty when it bound.
    QString Error;
};

// Process-wide, as the decoder itself keeps process-wide state.
DecoderBinding &Decoder();

// Loads the library at `libraryPath` and looks up "QuorvexImage1". Failures
// leave the handle or the entry null and put the loader's reason in `error`:
// the window works without a decoder, only scanning does not. Returns true
// when bound.
bool BindDecoder(const QString &libraryPath, QString *error = nullptr);
