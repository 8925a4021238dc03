// Our decoder's outcome per image, in full: every DecodeResult field of the
// memory route and the file route's return and message. Speed work must
// leave these lines unchanged; a reference file holds them as they were.
#pragma once

#include <string>
#include <vector>

#include "bench_corpus.h"

namespace bench {

struct OutcomeLine {
    std::string key;      // corpus label, tab, file
    std::string outcome;  // the rest
};

// Runs both routes over the corpus in order. The decoder keeps three grey
// levels from call to call, so a reference is only comparable with a run
// over the same corpora in the same order.
std::vector<OutcomeLine> ourOutcomes(Corpus &corpus);

bool writeOutcomes(const std::string &path, const std::vector<OutcomeLine> &lines);

// Compares with a reference file, only for corpora that appear in `lines`.
// Prints the differences; returns their number (or -1 if the reference
// cannot be read).
int compareOutcomes(const std::string &referencePath, const std::vector<OutcomeLine> &lines);

}  // namespace bench
