// Spreadsheet files read back for tests by an independent reader (openpyxl,
// and LibreOffice for .xls), run as a separate process.
//
// Needs SPREADSHEET_READER_PYTHON and SPREADSHEET_READER_SCRIPT defined, and
// SPREADSHEET_READER_SOFFICE for .xls files (the tests' CMake target
// spreadsheet_reader supplies all three), so a test that takes soffice out
// of PATH can still read .xls files.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

struct ReadCell {
    QString value;
    QString type;          // openpyxl's data type: "s" text, "n" number, ...
    QString numberFormat;  // "General", "@", ...
};

struct ReadSheet {
    QString name;
    int maxRow = 0;  // of the last cell with a value; 0 on an empty sheet
    int maxColumn = 0;
    std::map<std::pair<int, int>, ReadCell> cells;  // by (row, column), from 1
    std::map<int, double> widths;                   // in characters, columns with a width of their own

    // The cell's value as text; empty for a cell without one.
    QString text(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? QString() : found->second.value;
    }
};

struct ReadWorkbook {
    bool ok = false;
    QString error;
    QString format;  // "xlsx", or "xls" for an Excel 97-2003 (OLE2) file
    QList<ReadSheet> sheets;
};

inline ReadWorkbook ReadSpreadsheet(const QString &path)
{
    ReadWorkbook book;
    QStringList arguments{QStringLiteral(SPREADSHEET_READER_SCRIPT), path};
#ifdef SPREADSHEET_READER_SOFFICE
    arguments << QStringLiteral(SPREADSHEET_READER_SOFFICE);
#endif
    QProcess reader;
    reader.start(QStringLiteral(SPREADSHEET_READER_PYTHON), arguments);
    // A converting LibreOffice is slow on a busy machine; this only keeps a
    // hung reader from holding the test forever.
    if (!reader.waitForFinished(300000)) {
        reader.kill();
        reader.waitForFinished();
        book.error = QStringLiteral("the reader did not finish: %1").arg(reader.errorString());
        return book;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        book.error = QString::fromUtf8(reader.readAllStandardError()).trimmed();
        if (book.error.isEmpty())
            book.error = QStringLiteral("the reader failed: %1").arg(reader.errorString());
        return book;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parseError);
    if (!document.isObject()) {
        book.error = QStringLiteral("the reader's output is no JSON object: %1").arg(parseError.errorString());
        return book;
    }
    const QJsonObject root = document.object();
    book.format = root.value(QLatin1String("format")).toString();
    for (const QJsonValue &sheetValue : root.value(QLatin1String("sheets")).toArray()) {
        const QJsonObject sheetObject = sheetValue.toObject();
        ReadSheet sheet;
        sheet.name = sheetObject.value(QLatin1String("name")).toString();
        sheet.maxRow = sheetObject.value(QLatin1String("max_row")).toInt();
        sheet.maxColumn = sheetObject.value(QLatin1String("max_column")).toInt();
        for (const QJsonValue &cellValue : sheetObject.value(QLatin1String("cells")).toArray()) {
            const QJsonArray cell = cellValue.toArray();
            sheet.cells[{cell.at(0).toInt(), cell.at(1).toInt()}] =
                ReadCell{cell.at(2).toString(), cell.at(3).toString(), cell.at(4).toString()};
        }
        const QJsonObject widths = sheetObject.value(QLatin1String("widths")).toObject();
        for (auto width = widths.begin(); width != widths.end(); ++width)
            sheet.widths[width.key().toInt()] = width.value().toDouble();
        book.sheets.append(sheet);
    }
    book.ok = true;
    return book;
}
