/*
 * Builds CSV text for one box. CsvField protects one field. CsvLines writes each grid row followed
 * by the four information fields, every field ending in a comma and every line in CR LF, and
 * encodes the result as UTF-8.
 */
#include "csv_text.h"

#include <algorithm>

QString CsvField(const QString &text)
{
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    static const QString kFormulaStart = QStringLiteral("=+-@\t\r");
    // A spreadsheet would run such a field as a formula; the apostrophe
    // makes it show the text.
    const QString shown = !text.isEmpty() && kFormulaStart.contains(text.front()) ? QLatin1Char('\'') + text : text;
    if (std::none_of(shown.begin(), shown.end(), [](QChar c) { return kSpecial.contains(c); }))
        return shown;
    // For example a"b,c becomes "a""b,c".
    return QLatin1Char('"') + QString(shown).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QByteArray CsvLines(const GridText &grid, const BoxInformation &information)
{
    QString lines;
    for (qsizetype row = 0; row < grid.size(); ++row) {
        for (const QString &cell : grid[row])
            lines += CsvField(cell) + QLatin1Char(',');
        for (const BoxInformationPair &pair : information)
            lines += CsvField(row == 0 ? pair.caption : pair.text) + QLatin1Char(',');
        lines += QStringLiteral("\r\n");
    }
    return lines.toUtf8();
}
