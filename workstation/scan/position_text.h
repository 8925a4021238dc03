// Reading the decoder's answer for one vial position.
#pragma once

#include <QString>

// The message in the result buffer, as long as `result` (QuorvexImage1's
// return value for a buffer of `size` bytes) says: nothing for 0 or less,
// size - 1 bytes when it equals `size` (the message was cut). Messages are
// bytes: valid UTF-8 (plain ASCII included) reads as such, anything else
// byte for byte as Latin-1, so that no byte is lost. Characters that a cell
// or a saved file cannot hold (NUL and the other control characters but tab
// and line breaks, U+FFFE, U+FFFF) read as U+FFFD, so that a message holding
// them is still what was read and still counts as read.
QString ResultBufferText(const char *buffer, int result, int size);

// The text without leading and trailing blanks and control characters.
QString TrimBlanks(const QString &text);
