// The five C exports as a caller sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quorvex.h"
#include "test_files.h"

namespace fs = std::filesystem;
using testing_support::greyBmp24;
using testing_support::ScratchDirectory;
using testing_support::writeFile;

namespace {

// A file name the routing test fills with stale bytes before each call and compares afterwards; no
// call here may touch that file.
constexpr const char *kHalfSizeFile = "temp980230458232345234502380823452345.bmp";

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 48 × 40 checkerboard of 6-pixel squares in greys 220 and 30: a readable picture that holds no
// symbol.
std::vector<uint8_t> checkerBmp()
{
    return greyBmp24(48, 40, [](int x, int y) { return static_cast<uint8_t>(((x / 6 + y / 6) & 1) ? 220 : 30); });
}

}  // namespace

// The retry works in memory: a file under the name the retry once wrote is
// never read, replaced or removed.
TEST(QuorvexImage1, RoutesLeaveAFileOfTheOldRetryNameAlone)
{
    ScratchDirectory scratch;
    const std::vector<uint8_t> bmp = checkerBmp();
    writeFile("plain.bmp", bmp);
    writeFile("upper.BMP", bmp);
    writeFile("other.dat", bmp);  // not a recognised ending: the picture loader reads it
    writeFile(".bmp", bmp);       // too short for the file route
    writeFile("fake.bmp", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const std::vector<uint8_t> stale = {'s', 't', 'a', 'l', 'e'};

    // 0 means the picture was read but gave nothing to report; -1 is expected for the missing file
    // and for the bytes that are no picture.
    static const struct {
        const char *path;
        int expected;
    } data[] = {
        {"plain.bmp", 0}, {"upper.BMP", 0}, {"other.dat", 0}, {".bmp", 0}, {"missing.png", -1}, {"fake.bmp", -1},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        // Rewritten on every row, so each comparison checks only the call just made.
        writeFile(kHalfSizeFile, stale);
        char buffer[16];
        // Filled with '#' so that any write into the buffer shows in buffer[0].
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(QuorvexImage1(data[row].path, sizeof buffer, buffer), data[row].expected)
            << "row " << row << ": " << data[row].path;
        EXPECT_EQ(readFile(kHalfSizeFile), stale) << "row " << row << ": " << data[row].path;
        EXPECT_EQ(buffer[0], '#') << "row " << row << ": " << data[row].path;
    }
}

// Each null or non-positive argument is refused with 0, the buffer keeps its '#' and no file
// appears.
TEST(QuorvexImage1, RefusesBadArguments)
{
    ScratchDirectory scratch;
    writeFile("plain.bmp", checkerBmp());
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(QuorvexImage1(nullptr, 4, buffer), 0);
    EXPECT_EQ(QuorvexImage1("plain.bmp", 0, buffer), 0);
    EXPECT_EQ(QuorvexImage1("plain.bmp", -3, buffer), 0);
    EXPECT_EQ(QuorvexImage1("plain.bmp", 4, nullptr), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_FALSE(fs::exists(kHalfSizeFile));
}

// Every call gets either a picture without a symbol or input it cannot use, and must return 0
// without writing to the buffer.
TEST(MemoryExports, NoSymbolOrUnreadableLeavesTheBufferAlone)
{
    const std::vector<uint8_t> bmp = checkerBmp();
    const int length = static_cast<int>(bmp.size());
    const CropRect crop{4, 4, 40, 30};
    const CropRect outside{4, 4, 400, 30};
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(QuorvexImage2(bmp.data(), length, 8, buffer), 0);
    // One byte short cuts the last pixel row.
    EXPECT_EQ(QuorvexImage2(bmp.data(), length - 1, 8, buffer), 0);
    EXPECT_EQ(QuorvexImage2(bmp.data(), -5, 8, buffer), 0);
    EXPECT_EQ(QuorvexImage2(nullptr, length, 8, buffer), 0);
    EXPECT_EQ(QuorvexImage3(bmp.data(), length, 8, buffer, &crop), 0);
    // This crop reaches column 400 of a 48-pixel-wide picture.
    EXPECT_EQ(QuorvexImage3(bmp.data(), length, 8, buffer, &outside), 0);
    EXPECT_EQ(QuorvexImage3(bmp.data(), length, 8, buffer, nullptr), 0);
    // The 54-byte header and the pixel bytes are passed as separate blocks.
    EXPECT_EQ(QuorvexImage4(bmp.data(), 54, bmp.data() + 54, length - 54, 8, buffer, &crop), 0);
    EXPECT_EQ(QuorvexImage4(bmp.data(), length, nullptr, 0, 8, buffer, &crop), 0);
    EXPECT_EQ(QuorvexImage4(bmp.data(), length, bmp.data(), -1, 8, buffer, &crop), 0);
    // A buffer size of 0.
    EXPECT_EQ(QuorvexImage2(bmp.data(), length, 0, buffer), 0);
    for (char c : buffer)
        EXPECT_EQ(c, '#');
    // A null pointer must be accepted.
    FreeResultBuffer(nullptr);
}
