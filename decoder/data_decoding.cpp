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

}  // namespace

void decodeDataCodewords(SymbolCandidate &candidate)
{
    if (candidate.sizeIndex < 0 || candidate.sizeIndex >= kSymbolSizeCount || !candidate.codewords ||
        !candidate.message)
        return;
    int dataCount = kSymbolSizes[candidate.sizeIndex].dataCodewords;
    if (dataCount > candidate.totalCodewords)
        dataCount = candidate.totalCodewords;
    const uint8_t *data = candidate.codewords;
    Output out{candidate.message, candidate.messageCapacity, candidate.messageLength};

    Mode mode = Mode::Ascii;
    int pos = 0;
    if (dataCount > 0) {
        pos = 1;
        switch (data[0]) {
        case kLatchC40: mode = Mode::C40; break;
        case kLatchBase256: mode = Mode::Base256; break;
        case kUpperShift: mode = Mode::UpperShift; break;
        case kLatchX12: mode = Mode::X12; break;
        case kLatchText: mode = Mode::Text; break;
        case kLatchEdifact: mode = Mode::Edifact; break;
        default: pos = 0; break;  // read again as the first ASCII codeword
        }
    }

    int shift = 0;
    bool ended = false;
    while (!ended && pos < dataCount) {
        switch (mode) {
        case Mode::Ascii: {
            const int codeword = data[pos++];
            if (codeword <= 128) {
                out.put(codeword - 1);  // 0 gives 255
            } else if (codeword == kPad) {
                ended = true;
            } else if (codeword <= 229) {
                const int number = codeword - 130;
                out.put('0' + number / 10);
                out.put('0' + number % 10);
            } else if (codeword == kLatchC40) {
                mode = Mode::C40;
                shift = 0;
            } else if (codeword == kLatchBase256) {
                mode = Mode::Base256;
            } else if (codeword == kLatchText) {
                mode = Mode::Text;
                shift = 0;
            } else if (codeword == kUpperShift) {
                mode = Mode::UpperShift;
            } else if (codeword == kLatchX12) {
                // Encoders latch here mid-message too; skipping the latch would
                // read the X12 triples as ASCII and return a wrong message.
                mode = Mode::X12;
            } else if (codeword == kLatchEdifact) {
                mode = Mode::Edifact;
            }
            // Function 1, Structured Append, Reader Programming, the macros and ECI
            // produce nothing here.
            break;
        }
        case Mode::UpperShift: {
            const int codeword = data[pos++];
            if (codeword == kUpperShift)
                break;  // a repeated shift carries over to the codeword after it
            out.put((codeword + 127) % 256);
            if (pos < dataCount && data[pos] == kUpperShift)
                ++pos;
            else
                mode = Mode::Ascii;
            break;
        }
        case Mode::C40:
        case Mode::Text:
        case Mode::X12: {
            if (data[pos] == kUnlatch) {
                ++pos;
                mode = Mode::Ascii;
                break;
            }
            if (pos + 1 >= dataCount) {
                // A lone last codeword is ASCII without an unlatch.
                mode = Mode::Ascii;
                break;
            }
            const int packed = data[pos] * 256 + data[pos + 1] - 1;
            pos += 2;
            if (packed < 0)
                break;  // the pair 0, 0 encodes no values
            const int values[3] = {packed / 1600, (packed / 40) % 40, packed % 40};
            for (int value : values) {
                if (mode == Mode::X12)
                    putX12Value(out, value);
                else
                    putC40Value(out, value, mode == Mode::Text, shift);
            }
            break;
        }
        case Mode::Edifact: {
            static const char kHex[] = "0123456789ABCDEF";
            const int codeword = data[pos++];
            out.put(kHex[codeword >> 4]);
            out.put(kHex[codeword & 15]);
            break;
        }
        case Mode::Base256: {
            const int first = unrandomise(data[pos], pos + 1);
            ++pos;
            int length = first;
            if (first > 249) {
                if (pos >= dataCount) {
                    ended = true;
                    break;
                }
                length = (first - 249) * 250 + unrandomise(data[pos], pos + 1);
                ++pos;
            }
            if (length == 0)
                length = dataCount - pos;
            for (int i = 0; i < length && pos < dataCount; ++i, ++pos)
                out.put(unrandomise(data[pos], pos + 1));
            mode = Mode::Ascii;  // a cut-off field leaves pos at the end
            break;
        }
        }
    }
    candidate.messageLength = out.length;
}

}  // namespace quorvex
