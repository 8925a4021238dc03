// A benchmark corpus: a folder of images with a manifest.csv, each image
// decoded once into the pixels that every decoder gets.
//
// Manifest columns (by header name): `file`; the expected message either in
// `expected_text` or in a file named by `expected_text_file` (".txt" text,
// ".bin" bytes); optionally `kind` or `symbol_kind`, and `polarity`, `marks`
// and `class` for the read rates by class. An empty expected text means that
// the image must give no result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct CorpusImage {
    std::string file;
    std::string expected;  // empty: no result expected
    std::string kind;
    // What the corpus generator drew, where its manifest says; empty otherwise.
    std::string polarity, marks, sceneClass;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;  // top-down, the library's grey formula
    std::vector<uint8_t> bmp;   // 24-bit BMP file image of the same pixels
    std::string bmpPath;        // where that file lies for the file route
};

struct Corpus {
    std::string label;
    std::filesystem::path folder;
    std::vector<CorpusImage> images;
    // Readings that count as correct besides the expected text, by file: where
    // our decoder's own reading rules differ from the manifest's source.
    std::multimap<std::string, std::string> alsoAccepted;
};

// Reads the manifest and every image it names (24-bit BMP or PNG). Returns
// false with a message on the first problem.
bool loadCorpus(const std::string &label, const std::filesystem::path &folder, Corpus &corpus,
                std::string &error);

// Lines "file,text" with \xHH escapes in text; '#' starts a comment line.
bool loadAcceptedReadings(const std::filesystem::path &path, Corpus &corpus, std::string &error);

// Writes every image's BMP file into `folder` and records its path.
bool writeBmpFiles(Corpus &corpus, const std::filesystem::path &folder, std::string &error);

// Printable ASCII as it stands, backslash and everything else as \xHH.
std::string escaped(const std::string &bytes);
std::string unescaped(const std::string &text);

}  // namespace bench
