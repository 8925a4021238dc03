// Reading the decoder's answer for one vial position.
#pragma once

#include <QString>

#include <cstddef>

// The result buffer as text, up to its first NUL and never past `capacity`
// bytes. Messages are bytes: valid UTF-8 (plain ASCII included) reads as
// such, anything else byte for byte as Latin-1, so that no byte is lost.
QString ResultBufferText(const char *buffer, std::size_t capacity);

// The text without leading and trailing blanks and control characters.
QString TrimBlanks(const QString &text);
