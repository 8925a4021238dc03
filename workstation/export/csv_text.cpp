#include "csv_text.h"

#include <algorithm>

QString CsvField(const QString &text)
{
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c); }))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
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
