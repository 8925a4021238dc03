/*
 * Loads a benchmark corpus from a folder. The manifest's header row picks columns by name, and
 * each later row becomes a CorpusImage. Its picture is decoded from PNG (through libpng) or 24-bit
 * BMP into top-down RGB, then turned into a grey buffer and a re-encoded 24-bit BMP file image.
 * loadAcceptedReadings adds extra correct readings per file, decoding text with the same \xHH
 * escapes that escaped produces. writeBmpFiles is the only place bmpPath is set, so it must run
 * after loadCorpus and before anything reads that path. Every loader stops at the first problem
 * and reports it through the error string.
 */
#include "bench_corpus.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <png.h>

#include "test_files.h"

namespace bench {
namespace {

// Splits one CSV row. Quotes group text that contains commas, and a doubled quote inside quotes
// gives one literal quote. A carriage return outside quotes is dropped, so CRLF files read like LF
// files; for example a,"b,""c""" gives the two fields a and b,"c".
std::vector<std::string> splitCsvLine(const std::string &line)
{
    // Starts with one empty field, so an empty line gives one empty field and a trailing comma
    // gives a final empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

bool readBytes(const std::filesystem::path &path, std::string &out)
{
    // Binary mode keeps the bytes exactly as stored, which .bin expected texts and the BMP parsing
    // depend on.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Reads a little-endian 32-bit value at byte offset at; callers check the size first, and the
// 54-byte minimum in loadBmp24 covers its reads at offsets 10 through 33.
uint32_t le32(const std::string &d, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}

// Top-down RGB triples.
bool loadBmp24(const std::filesystem::path &path, int &width, int &height, std::vector<uint8_t> &rgb)
{
    std::string d;
    // Rejects files shorter than the 54-byte header, or not starting with the BM signature, before
    // any header field is read.
    if (!readBytes(path, d) || d.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return false;
    // Header fields sit at fixed BMP offsets: pixel data start at 10, width at 18, signed height
    // at 22, bits per pixel at 28 and compression at 30.
    const uint32_t offset = le32(d, 10);
    const auto w = static_cast<int32_t>(le32(d, 18));
    const auto h = static_cast<int32_t>(le32(d, 22));
    const int bits = static_cast<uint8_t>(d[28]) | static_cast<uint8_t>(d[29]) << 8;
    // Only uncompressed 24-bit pictures pass, with a positive width and a height magnitude from 1
    // to 20000; a negative height marks rows stored top-down.
    if (bits != 24 || le32(d, 30) != 0 || w <= 0 || h == 0 || w > 20000 || h > 20000 || h < -20000)
        return false;
    width = w;
    height = h < 0 ? -h : h;
    // Each stored row is padded to a multiple of four bytes: a width of 5 needs 15 bytes and so
    // takes 16.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    // The whole pixel area must fit in the file, so the row reads below stay inside d.
    if (offset + stride * height > d.size())
        return false;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        // With a positive height, rows are stored bottom-up, so output row 0 comes from stored row
        // height-1; with a negative height the order already matches.
        const size_t stored = h > 0 ? static_cast<size_t>(height - 1 - row) : static_cast<size_t>(row);
        const char *src = d.data() + offset + stored * stride;
        uint8_t *dst = rgb.data() + static_cast<size_t>(row) * width * 3;
        for (int x = 0; x < width; ++x) {
            // Stored pixels are in blue, green, red order; these three lines swap them into RGB.
            dst[3 * x] = static_cast<uint8_t>(src[3 * x + 2]);
            dst[3 * x + 1] = static_cast<uint8_t>(src[3 * x + 1]);
            dst[3 * x + 2] = static_cast<uint8_t>(src[3 * x]);
        }
    }
    return true;
}

bool loadPng(const std::filesystem::path &path, int &width, int &height, std::vector<uint8_t> &rgb)
{
    png_image image;
    // The simplified libpng interface needs a zeroed png_image with its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asking for 8-bit RGB gives three bytes per pixel, the same layout loadBmp24 produces, and
    // PNG_IMAGE_SIZE then sizes the buffer for that format.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows; on failure the image is freed before returning.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// The same grey that the library computes from a 24-bit BMP.
uint8_t greyOf(uint32_t r, uint32_t g, uint32_t b)
{
    // The three weights add to 32768, so the shift by 15 divides by their total: white
    // (255,255,255) gives 255, black gives 0, and green counts about twice as much as red.
    return static_cast<uint8_t>((9798 * r + 19235 * g + 3735 * b) >> 15);
}

bool endsWith(const std::string &s, const char *tail)
{
    // This is a case-insensitive suffix test, but only the subject is lowercased, so tail must be
    // given in lower case; "SCAN.PNG" matches ".png".
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

int column(const std::vector<std::string> &header, const char *name)
{
    // The header lookup is exact and case-sensitive; -1 marks an absent column, which the field
    // lambda in loadCorpus turns into an empty string.
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string escaped(const std::string &bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes outside 0x20–0x7E, and the backslash itself, become four characters \xHH. Escaping
        // the backslash lets unescaped restore every string: a backslash becomes \x5C and a
        // newline \x0A.
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

std::string unescaped(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Decodes \xHH only when at least two characters follow the x; any other backslash is
        // copied as it stands. For \x41, the digits 41 read as hex give 'A'.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            // Together with the loop's ++i, this advances four characters, past the whole escape.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool loadCorpus(const std::string &label, const std::filesystem::path &folder, Corpus &corpus,
                std::string &error)
{
    // Label and folder are set before any check, so they are filled in even when loading fails.
    corpus.label = label;
    corpus.folder = folder;
    std::ifstream manifest(folder / "manifest.csv");
    if (!manifest) {
        error = "no manifest.csv in " + folder.string();
        return false;
    }
    std::string line;
    // The first line is the header; columns are found by name, so their order in the file does not
    // matter.
    std::getline(manifest, line);
    const std::vector<std::string> header = splitCsvLine(line);
    const int fileColumn = column(header, "file");
    const int textColumn = column(header, "expected_text");
    const int textFileColumn = column(header, "expected_text_file");
    // symbol_kind is used only when there is no kind column.
    int kindColumn = column(header, "kind");
    if (kindColumn < 0)
        kindColumn = column(header, "symbol_kind");
    const int polarityColumn = column(header, "polarity");
    const int marksColumn = column(header, "marks");
    const int classColumn = column(header, "class");
    // A manifest needs the file column and at least one of the two expected-text columns.
    if (fileColumn < 0 || (textColumn < 0 && textFileColumn < 0)) {
        error = folder.string() + "/manifest.csv: needs the columns file and expected_text(_file)";
        return false;
    }
    while (std::getline(manifest, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> fields = splitCsvLine(line);
        // Absent columns (-1) and short rows both give an empty string instead of an out-of-range
        // access.
        auto field = [&fields](int i) { return i >= 0 && i < static_cast<int>(fields.size()) ? fields[i] : std::string(); };
        CorpusImage image;
        image.file = field(fileColumn);
        image.kind = field(kindColumn);
        image.polarity = field(polarityColumn);
        image.marks = field(marksColumn);
        image.sceneClass = field(classColumn);
        // An inline expected_text column wins over expected_text_file when both exist; an empty
        // file name leaves expected empty, which means the image must give no result.
        if (textColumn >= 0) {
            image.expected = field(textColumn);
        } else if (!field(textFileColumn).empty() && !readBytes(folder / field(textFileColumn), image.expected)) {
            error = "cannot read " + (folder / field(textFileColumn)).string();
            return false;
        }
        std::vector<uint8_t> rgb;
        const std::filesystem::path path = folder / image.file;
        // The extension decides the loader; any other extension counts as a load failure.
        const bool loaded = endsWith(image.file, ".png")   ? loadPng(path, image.width, image.height, rgb)
                            : endsWith(image.file, ".bmp") ? loadBmp24(path, image.width, image.height, rgb)
                                                           : false;
        // Images loaded before the failing one stay in corpus.images.
        if (!loaded) {
            error = "cannot load " + path.string() + " (24-bit BMP and PNG only)";
            return false;
        }
        // grey holds width×height bytes in the same top-down order as rgb.
        image.grey.resize(static_cast<size_t>(image.width) * image.height);
        for (size_t i = 0; i < image.grey.size(); ++i)
            image.grey[i] = greyOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        // The callback returns the RGB of column x in row row from the top-down buffer, so the BMP
        // file image carries the same pixels as grey.
        image.bmp = testing_support::rgbBmp24(image.width, image.height, [&](int x, int row) {
            const uint8_t *pixel = rgb.data() + (static_cast<size_t>(row) * image.width + x) * 3;
            return std::array<uint8_t, 3>{pixel[0], pixel[1], pixel[2]};
        });
        corpus.images.push_back(std::move(image));
    }
    return true;
}

bool loadAcceptedReadings(const std::filesystem::path &path, Corpus &corpus, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first comma separates, so the text part may itself contain commas.
        const size_t comma = line.find(',');
        if (comma == std::string::npos) {
            error = path.string() + ": expected file,text in '" + line + "'";
            return false;
        }
        // A multimap keeps several accepted readings for the same file.
        corpus.alsoAccepted.emplace(line.substr(0, comma), unescaped(line.substr(comma + 1)));
    }
    return true;
}

bool writeBmpFiles(Corpus &corpus, const std::filesystem::path &folder, std::string &error)
{
    // This overload throws std::filesystem::filesystem_error if the folder cannot be made.
    std::filesystem::create_directories(folder);
    for (CorpusImage &image : corpus.images) {
        // Position files as the workstation writes them: always ".bmp".
        std::filesystem::path path = folder / image.file;
        // replace_extension turns a.png into a.bmp inside folder.
        path.replace_extension(".bmp");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(image.bmp.data()),
                  static_cast<std::streamsize>(image.bmp.size()));
        // The stream state covers both a failed open and a failed write.
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
        // The path is recorded only after a successful write; the file route reads it later.
        image.bmpPath = path.string();
    }
    return true;
}

}  // namespace bench
