// The decoders the benchmark compares, each behind the same call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench_corpus.h"

namespace bench {

struct Reading {
    bool found = false;
    std::string text;
    std::string bytes;  // a second form of the message, when the decoder has one
};

struct Decoder {
    std::string key;   // for the command line and the outcome file
    std::string name;  // for the table
    std::function<Reading(CorpusImage &)> read;
};

// Our two routes, then every peer this build was linked with.
std::vector<Decoder> allDecoders(int dmtxTimeoutMs);

}  // namespace bench
