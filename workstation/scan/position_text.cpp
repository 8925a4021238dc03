/*
 * Turns the bytes a decoder left in its result buffer into text, decoded as UTF-8 or else as
 * Latin-1 and then passed through StorableText, and strips outer blanks from text.
 */
#include "position_text.h"

#include <QStringDecoder>

#include "storable_text.h"

QString ResultBufferText(const char *buffer, int result, int size)
{
    // For result 12 and size 64 this gives 12 bytes; a result of 64 or more gives 63, so the
    // buffer's last byte is never read.
    const qsizetype length = result <= 0 || size <= 0 ? 0 : result >= size ? size - 1 : result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(buffer, length));
    // One invalid sequence anywhere makes the whole message Latin-1, one character per byte.
    if (utf8.hasError())
        text = QString::fromLatin1(buffer, length);
    return StorableText(text);
}

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code unit up to U+0020 counts as blank here, including NUL, tab and line breaks.
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}
