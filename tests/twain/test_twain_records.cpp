// The record helpers that the workstation and the data source manager fill
// and read TWAIN records with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "global_memory.h"
#include "twain_records.h"

namespace {

using namespace std::string_literals;

// Copies exactly size bytes, embedded NULs included, so a whole field can be compared with an
// expected string that holds zeroes.
std::string bytesOf(const char *field, std::size_t size)
{
    return std::string(field, size);
}

// The five-byte field is filled with 'x' first, so any byte CopyText leaves unwritten shows up. At
// most four characters are kept and the rest is zeroed: "abcde" keeps "abcd" plus NUL. A NUL
// inside the text ends the copy, so "ab\0cd" becomes "ab" and three zeroes.
TEST(CopyText, CutsZeroesAndStopsAtNul)
{
    struct Row {
        std::string text;
        std::string expected;  // all five bytes of the field
    };
    // The s suffix makes std::string literals that keep their embedded NULs; plain literals would
    // stop at the first one.
    const std::vector<Row> rows = {
        {"", "\0\0\0\0\0"s},
        {"ab", "ab\0\0\0"s},
        {"abcd", "abcd\0"s},
        {"abcde", "abcd\0"s},
        {"abcdefgh", "abcd\0"s},
        {"ab\0cd"s, "ab\0\0\0"s},
        {"\0abc"s, "\0\0\0\0\0"s},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char field[5];
        std::memset(field, 'x', sizeof field);
        CopyText(field, rows[i].text);
        EXPECT_EQ(bytesOf(field, sizeof field), rows[i].expected) << "row " << i;
        // c_str() viewed as a C string ends at the first NUL, which is where TextOf is expected to
        // stop.
        EXPECT_EQ(TextOf(field), std::string_view(rows[i].expected.c_str())) << "row " << i;
    }
}

// The rows expect at most 33 characters kept and the last byte NUL, the same size-minus-one rule
// as the five-byte field. 32 and 33 characters survive whole; 80 are cut to 33.
TEST(CopyText, FillsAWholeStringField)
{
    struct Row {
        std::string text;
        std::size_t kept;
    };
    const std::vector<Row> rows = {{std::string(32, 'p'), 32}, {std::string(33, 'p'), 33}, {std::string(80, 'p'), 33}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TW_STR32 field;
        std::memset(field, 'x', sizeof field);
        CopyText(field, rows[i].text);
        EXPECT_EQ(TextOf(field), std::string(rows[i].kept, 'p')) << "row " << i;
        EXPECT_EQ(field[sizeof field - 1], '\0') << "row " << i;
    }
}

TEST(TextOf, ReadsAFieldWithoutNulWhole)
{
    // With no NUL in its four bytes, TextOf must stop at the field's size.
    char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(TextOf(field), "abcd");
    field[2] = '\0';
    EXPECT_EQ(TextOf(field), "ab");
}

// Each row builds a container, reads it back, rewrites it and reads again. The last row also
// changes the type from TWTY_UINT32 to TWTY_UINT16, and the all-ones values check that no bits are
// lost. The block count before and after shows that each container was freed.
TEST(OneValue, RoundTripsThroughGlobalMemory)
{
    struct Row {
        TW_UINT16 itemType;
        TW_UINT32 item;
        TW_UINT16 rewrittenType;
        TW_UINT32 rewritten;
    };
    const std::vector<Row> rows = {
        {TWTY_BOOL, 0, TWTY_BOOL, 1},
        {TWTY_BOOL, 1, TWTY_BOOL, 0},
        {TWTY_UINT16, 0xFFFF, TWTY_UINT16, TWSX_MEMORY},
        {TWTY_UINT32, 0xFFFFFFFFu, TWTY_UINT16, 0},
    };
    const SIZE_T blocksBefore = GlobalBlockCount();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        TW_HANDLE container = NewOneValue(row.itemType, row.item);
        ASSERT_NE(container, nullptr) << "row " << i;
        EXPECT_EQ(GlobalSize(container), sizeof(TW_ONEVALUE)) << "row " << i;
        TW_ONEVALUE value{};
        ASSERT_TRUE(ReadOneValue(container, value)) << "row " << i;
        EXPECT_EQ(value.ItemType, row.itemType) << "row " << i;
        // Packed record fields are compared by value (+): a reference to one may be misaligned.
        EXPECT_EQ(+value.Item, row.item) << "row " << i;

        ASSERT_TRUE(WriteOneValue(container, row.rewrittenType, row.rewritten)) << "row " << i;
        ASSERT_TRUE(ReadOneValue(container, value)) << "row " << i;
        EXPECT_EQ(value.ItemType, row.rewrittenType) << "row " << i;
        EXPECT_EQ(+value.Item, row.rewritten) << "row " << i;
        // GlobalFree returns nullptr when it frees the block.
        EXPECT_EQ(GlobalFree(container), nullptr) << "row " << i;
    }
    EXPECT_EQ(GlobalBlockCount(), blocksBefore);
}

// The handles cover null, a block one byte short, a freed block and a pointer to a stack int that
// was never a handle. Each read must fail and leave the preset UINT16 77 in value, and each write
// must fail.
TEST(OneValue, RefusesBlocksThatCannotHoldOne)
{
    HGLOBAL small = GlobalAlloc(GHND, sizeof(TW_ONEVALUE) - 1);
    HGLOBAL freed = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    GlobalFree(freed);
    int forged = 0;
    struct Row {
        const char *name;
        TW_HANDLE container;
    };
    const std::vector<Row> rows = {{"no handle", nullptr}, {"too small", small}, {"freed", freed}, {"forged", &forged}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TW_ONEVALUE value{TWTY_UINT16, 77};
        EXPECT_FALSE(ReadOneValue(rows[i].container, value)) << "row " << i << " " << rows[i].name;
        EXPECT_EQ(value.ItemType, TWTY_UINT16) << "row " << i << " " << rows[i].name;
        EXPECT_EQ(+value.Item, 77u) << "row " << i << " " << rows[i].name;
        EXPECT_FALSE(WriteOneValue(rows[i].container, TWTY_BOOL, 1)) << "row " << i << " " << rows[i].name;
    }
    // GHND blocks start zeroed, so any non-zero byte would show that a refused write still touched
    // the short block.
    const auto *bytes = static_cast<const unsigned char *>(GlobalLock(small));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < sizeof(TW_ONEVALUE) - 1; ++i)
        EXPECT_EQ(bytes[i], 0) << "byte " << i << " of the small block was written";
    GlobalUnlock(small);
    GlobalFree(small);
}

TEST(MakeIdentity, FillsEveryFieldAndLeavesTheIdToTheManager)
{
    // SupportedGroups is not among the arguments, yet it must come out as DG_CONTROL | DG_IMAGE.
    // The 40-character family is cut to 33 like any other string field.
    const TW_IDENTITY identity = MakeIdentity({.majorNum = 4,
                                               .minorNum = 2,
                                               .language = TWLG_CHINESE_SIMPLIFIED,
                                               .country = TWCY_CHINA,
                                               .info = "Info 4.2",
                                               .protocolMajor = 1,
                                               .protocolMinor = 7,
                                               .manufacturer = "Maker",
                                               .productFamily = std::string(40, 'f'),
                                               .productName = "Product"});
    EXPECT_EQ(+identity.Id, 0u);
    EXPECT_EQ(identity.Version.MajorNum, 4);
    EXPECT_EQ(identity.Version.MinorNum, 2);
    EXPECT_EQ(identity.Version.Language, TWLG_CHINESE_SIMPLIFIED);
    EXPECT_EQ(identity.Version.Country, TWCY_CHINA);
    EXPECT_EQ(TextOf(identity.Version.Info), "Info 4.2");
    EXPECT_EQ(identity.ProtocolMajor, 1);
    EXPECT_EQ(identity.ProtocolMinor, 7);
    EXPECT_EQ(+identity.SupportedGroups, DG_CONTROL | DG_IMAGE);
    EXPECT_EQ(TextOf(identity.Manufacturer), "Maker");
    EXPECT_EQ(TextOf(identity.ProductFamily), std::string(33, 'f'));
    EXPECT_EQ(TextOf(identity.ProductName), "Product");
}

}  // namespace
