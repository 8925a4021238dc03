// quorvex: decodes the Data Matrix symbol of each image file given, through
// the library's file entry point, and prints what it read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"

namespace {

// The largest symbol carries 1558 data codewords, at most two bytes each.
constexpr int kBufferSize = 4096;

// A backslash is doubled, so a literal "\x41" in the data cannot be mistaken for an escaped byte.
// Bytes 0x20 to 0x7E are copied as they are, and any other byte becomes \xHH; for example, a line
// feed becomes \x0A.
std::string printable(const char *bytes, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            // "\xHH" needs five bytes with its terminator, so eight is enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

void usage(std::FILE *to)
{
    std::fputs("usage: quorvex IMAGE...\n"
               "Decodes one Data Matrix symbol per image file (BMP, PNG or JPEG) and prints\n"
               "\"IMAGE: TEXT\"; bytes outside printable ASCII are shown as \\xHH.\n"
               "Exit status 1 when any image gave no symbol, 2 on a usage error.\n",
               to);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(stdout);
        return 0;
    }
    int failures = 0;
    std::vector<char> buffer(kBufferSize);
    for (int i = 1; i < argc; ++i) {
        // A negative result means the image could not be loaded, zero means no symbol was decoded,
        // and a positive result is the length of the text.
        const int result = QuorvexImage1(argv[i], kBufferSize, buffer.data());
        if (result > 0) {
            // A result of kBufferSize or more prints only the first 4095 bytes, and "(cut)" is
            // added when the result equals kBufferSize.
            const int length = result < kBufferSize ? result : kBufferSize - 1;
            std::printf("%s: %s%s\n", argv[i], printable(buffer.data(), length).c_str(),
                        result == kBufferSize ? " (cut)" : "");
        } else {
            ++failures;
            std::printf("%s: %s\n", argv[i],
                        result < 0 ? "cannot load the image" : "no symbol decoded");
        }
    }
    // The exit status is 1 if any file failed, even when the others decoded.
    return failures > 0 ? 1 : 0;
}
