/*
 * Copies the text and replaces, in place, each code unit XML cannot carry with U+FFFD, stepping
 * over valid surrogate pairs as a whole.
 */
#include "storable_text.h"

QString StorableText(const QString &text)
{
    QString stored = text;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t c = stored.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < stored.size() && stored.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (control || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            stored[i] = QChar(QChar::ReplacementCharacter);
    }
    return stored;
}
