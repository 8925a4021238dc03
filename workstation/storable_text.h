// Text as a workbook file and the results grid can hold it.
#pragma once

#include <QString>

// `text` with each character that XML cannot carry (a C0 control other than
// tab, line feed and carriage return; half of a surrogate pair on its own;
// U+FFFE, U+FFFF) replaced by U+FFFD, so that one odd code cannot make a
// whole export fail. Text without such characters is returned as it is.
QString StorableText(const QString &text);
