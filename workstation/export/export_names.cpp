/*
 * Cleans names used in exports: sheet names by the spreadsheet's rules, and per-box CSV file names
 * next to the chosen file. Both shorten text through Shortened, which never splits a surrogate
 * pair.
 */
#include "export_names.h"

#include <algorithm>

#include "storable_text.h"

namespace {

constexpr qsizetype kMaxSheetName = 31;
constexpr qsizetype kMaxFileNameBytes = 255;

// At most `size` UTF-16 units, never half of a surrogate pair.
QString Shortened(const QString &text, qsizetype size)
{
    if (text.size() <= size)
        return text;
    // If the cut would keep a high surrogate without its partner, one unit fewer is kept: a cut at
    // 31 with a high surrogate at index 30 keeps 30.
    if (size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

}  // namespace

QString ValidSheetName(const QString &wanted, const QString &fallback, const QStringList &otherSheets)
{
    static const QString kForbidden = QStringLiteral("[]:*?/\\");
    QString name = StorableText(wanted);
    for (QChar &c : name) {
        if (kForbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    // Apostrophes at either end are removed repeatedly, so a name made only of apostrophes is
    // empty and takes the fallback.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = Shortened(name, kMaxSheetName);
    if (name.isEmpty())
        name = fallback;
    const auto taken = [&otherSheets](const QString &candidate) {
        return std::any_of(otherSheets.begin(), otherSheets.end(), [&candidate](const QString &other) {
            return other.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    QString unique = name;
    // Names are compared without regard to case, and the base is shortened so that name plus
    // suffix stays within 31. A 31-character name with " (2)" keeps 27 characters.
    for (int n = 2; taken(unique); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = Shortened(name, kMaxSheetName - suffix.size()) + suffix;
    }
    return unique;
}

QString BoxCsvPath(const QString &chosen, const QString &caption, const QString &fallback)
{
    // The last four characters of `chosen` are dropped: "/d/out.csv" gives "/d/out_".
    const QString stem = chosen.left(std::max<qsizetype>(chosen.size() - 4, 0)) + QLatin1Char('_');
    const QString suffix = QStringLiteral(".csv");
    QString part = caption;
    for (QChar &c : part) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    if (part.isEmpty())
        part = fallback;
    const qsizetype folderEnd = stem.lastIndexOf(QLatin1Char('/')) + 1;
    // Only the file name after the last "/" counts toward the 255-byte limit, measured in UTF-8.
    // The caption loses one unit at a time until the name fits, and may end up empty.
    const qsizetype fixedBytes = (stem.mid(folderEnd) + suffix).toUtf8().size();
    while (!part.isEmpty() && fixedBytes + part.toUtf8().size() > kMaxFileNameBytes)
        part = Shortened(part, part.size() - 1);
    return stem + part + suffix;
}
