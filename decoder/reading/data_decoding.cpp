#include "data_decoding.h"

#include <cstdint>

#include "symbol_size_table.h"

namespace quorvex {

namespace {

enum class Mode { Ascii, UpperShift, C40, Text, X12, Edifact, Base256 };

constexpr int kPad = 129;
constexpr int kLatchC40 = 230;
constexpr int kLatchBase256 = 231;
constexpr int kUpperShift = 235;
constexpr int kLatchX12 = 238;
constexpr int kLatchText = 239;
constexpr int kLatchEdifact = 240;
constexpr int kUnlatch = 254;

struct Output {
    uint8_t *buffer;
    int32_t capacity;
    int32_t length;

    void put(int byte)
    {
        // No scheme emits more than two bytes per codeword against a capacity of
        // ten; the check keeps a malformed candidate inside its buffer all the same.
        if (length < capacity)
            buffer[length++] = static_cast<uint8_t>(byte);
    }
};

// One C40 or Text value; shift is 0 for the basic set, else the pending Shift 1–3.
void putC40Value(Output &out, int value, bool text, int &shift)
{
    const int set = shift;
    shift = 0;
    switch (set) {
    case 0:
        if (value <= 2)
            shift = value + 1;
        else if (value == 3)
            out.put(' ');
        else if (value <= 13)
            out.put(value + 44);
        else if (value <= 39)
            out.put(text ? value + 83 : value + 51);
        break;
    case 1:
        out.put(value);
        break;
    case 2:
        if (value <= 14)
            out.put(value + 33);
        else if (value <= 21)
            out.put(value + 43);
        else if (value <= 26)
            out.put(value + 69);
        // 27–39: Function 1 and Upper Shift are not applied.
        break;
    default:
        if (value == 0)
            out.put(' ');
        else if (value <= 26)
            out.put(text ? value + 64 : value + 96);
        else if (value <= 39)
            out.put(value + 96);
        break;
    }
}

void putX12Value(Output &out, int value)
{
    if (value == 0)
        out.put(13);
    else if (value == 1)
        out.put('*');
    else if (value == 2)
        out.put('>');
    else if (value == 3)
        out.put(' ');
    else if (value <= 13)
        out.put(value + 44);
    else if (value <= 39)
        out.put(value + 51);
}

// Undoes the 255-state randomising of a Base256 codeword at 1-based position.
int unrandomise(int codeword, int position)
{
    const int pseudoRandom = (149 * position) % 255 + 1;
    const int value = codeword - pseudoRandom;
    return value < 0 ? value + 256 : value;
}

// Where the reading of the data codewords stands. Each mode's reader takes
// what it needs from `pos` on and may switch the mode or end the reading.
struct Reading {
    const uint8_t *data;
    int count;  // data codewords
    int pos;
    Mode mode;
    int shift;  // the pending C40 / Text shift
    bool ended;
    Output out;
};

void readAscii(Reading &r)
{
    const int codeword = r.data[r.pos++];
    if (codeword <= 128) {
        r.out.put(codeword - 1);  // 0 gives 255
    } else if (codeword == kPad) {
        r.ended = true;
    } else if (codeword <= 229) {
        const int number = codeword - 130;
        r.out.put('0' + number / 10);
        r.out.put('0' + number % 10);
    } else if (codeword == kLatchC40) {
        r.mode = Mode::C40;
        r.shift = 0;
    } else if (codeword == kLatchBase256) {
        r.mode = Mode::Base256;
    } else if (codeword == kLatchText) {
        r.mode = Mode::Text;
        r.shift = 0;
    } else if (codeword == kUpperShift) {
        r.mode = Mode::UpperShift;
    } else if (codeword == kLatchX12) {
        // Encoders latch here mid-message too; skipping the latch would
        // read the X12 triples as ASCII and return a wrong message.
        r.mode = Mode::X12;
    } else if (codeword == kLatchEdifact) {
        r.mode = Mode::Edifact;
    }
    // Function 1, Structured Append, Reader Programming, the macros and ECI
    // produce nothing here.
}

void readUpperShift(Reading &r)
{
    const int codeword = r.data[r.pos++];
    if (codeword == kUpperShift)
        return;  // a repeated shift carries over to the codeword after it
    r.out.put((codeword + 127) % 256);
    if (r.pos < r.count && r.data[r.pos] == kUpperShift)
        ++r.pos;
    else
        r.mode = Mode::Ascii;
}

// The next three values of C40, Text or X12; false after an unlatch, at a
// lone last codeword (ASCII without an unlatch) or on the pair 0, 0.
bool nextTriple(Reading &r, int (&values)[3])
{
    if (r.data[r.pos] == kUnlatch) {
        ++r.pos;
        r.mode = Mode::Ascii;
        return false;
    }
    if (r.pos + 1 >= r.count) {
        r.mode = Mode::Ascii;
        return false;
    }
    const int packed = r.data[r.pos] * 256 + r.data[r.pos + 1] - 1;
    r.pos += 2;
    if (packed < 0)
        return false;  // the pair 0, 0 encodes no values
    values[0] = packed / 1600;
    values[1] = (packed / 40) % 40;
    values[2] = packed % 40;
    return true;
}

void readC40(Reading &r)
{
    int values[3];
    if (nextTriple(r, values))
        for (int value : values)
            putC40Value(r.out, value, false, r.shift);
}

void readText(Reading &r)
{
    int values[3];
    if (nextTriple(r, values))
        for (int value : values)
            putC40Value(r.out, value, true, r.shift);
}

void readX12(Reading &r)
{
    int values[3];
    if (nextTriple(r, values))
        for (int value : values)
            putX12Value(r.out, value);
}

void readEdifact(Reading &r)
{
    static const char kHex[] = "0123456789ABCDEF";
    const int codeword = r.data[r.pos++];
    r.out.put(kHex[codeword >> 4]);
    r.out.put(kHex[codeword & 15]);
}

void readBase256(Reading &r)
{
    const int first = unrandomise(r.data[r.pos], r.pos + 1);
    ++r.pos;
    int length = first;
    if (first > 249) {
        if (r.pos >= r.count) {
            r.ended = true;
            return;
        }
        length = (first - 249) * 250 + unrandomise(r.data[r.pos], r.pos + 1);
        ++r.pos;
    }
    if (length == 0)
        length = r.count - r.pos;
    for (int i = 0; i < length && r.pos < r.count; ++i, ++r.pos)
        r.out.put(unrandomise(r.data[r.pos], r.pos + 1));
    r.mode = Mode::Ascii;  // a cut-off field leaves pos at the end
}

// A latch as the first codeword starts in its mode; anything else is read
// again as the first ASCII codeword.
void readFirstLatch(Reading &r)
{
    if (r.count <= 0)
        return;
    r.pos = 1;
    switch (r.data[0]) {
    case kLatchC40: r.mode = Mode::C40; break;
    case kLatchBase256: r.mode = Mode::Base256; break;
    case kUpperShift: r.mode = Mode::UpperShift; break;
    case kLatchX12: r.mode = Mode::X12; break;
    case kLatchText: r.mode = Mode::Text; break;
    case kLatchEdifact: r.mode = Mode::Edifact; break;
    default: r.pos = 0; break;
    }
}

}  // namespace

void decodeDataCodewords(SymbolCandidate &candidate)
{
    if (candidate.sizeIndex < 0 || candidate.sizeIndex >= kSymbolSizeCount || candidate.codewords.empty() ||
        candidate.message.empty())
        return;
    int dataCount = kSymbolSizes[candidate.sizeIndex].dataCodewords;
    if (dataCount > candidate.totalCodewords)
        dataCount = candidate.totalCodewords;
    Reading r{candidate.codewords.data(), dataCount, 0, Mode::Ascii, 0, false,
              Output{candidate.message.data(), candidate.messageCapacity, candidate.messageLength}};
    readFirstLatch(r);
    while (!r.ended && r.pos < r.count) {
        switch (r.mode) {
        case Mode::Ascii: readAscii(r); break;
        case Mode::UpperShift: readUpperShift(r); break;
        case Mode::C40: readC40(r); break;
        case Mode::Text: readText(r); break;
        case Mode::X12: readX12(r); break;
        case Mode::Edifact: readEdifact(r); break;
        case Mode::Base256: readBase256(r); break;
        }
    }
    candidate.messageLength = r.out.length;
}

}  // namespace quorvex
