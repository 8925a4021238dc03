// One box template as Config.ini keeps it: BoxCount and the fourteen
// geometry values, as text, in the order in which they are saved.
#pragma once

#include <QString>

#include <array>

inline constexpr int kTemplateKeyCount = 15;
using TemplateValues = std::array<QString, kTemplateKeyCount>;

// Index of each value; "B2Widht" is the stored key's own spelling.
enum TemplateKey : int {
    kBoxCountKey = 0,
    kB1Top, kB1Height, kB1Left, kB1Width, kB1Row, kB1Column, kB1Radial,
    kB2Top, kB2Height, kB2Left, kB2Width, kB2Row, kB2Column, kB2Radial,
};

inline constexpr std::array<const char *, kTemplateKeyCount> kTemplateKeys = {
    "BoxCount", "B1Top",    "B1Height", "B1Left",  "B1Width", "B1Row",    "B1Column", "B1Radial",
    "B2Top",    "B2Height", "B2Left",   "B2Widht", "B2Row",   "B2Column", "B2Radial"};

// The first geometry index of box 1 or 2 (its top); the others follow in
// the order top, height, left, width, rows, columns, radius.
inline constexpr int FirstKeyOfBox(int box) { return box == 1 ? kB1Top : kB2Top; }
