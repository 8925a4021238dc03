#include "results_export.h"

#include <memory>
#include <vector>

#include "automation_registry.h"
#include "export/csv_text.h"
#include "export/export_names.h"
#include "replacement_file.h"
#include "storable_text.h"

namespace {

const QString kTextFormat = QStringLiteral("@");
// The sheets of a new workbook, which the boxes' sheets must not clash with.
const QStringList kNewWorkbookSheets = {QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")};
constexpr int kColumnWidth = 15;

int columnCountOf(const GridText &grid)
{
    return grid.isEmpty() ? 0 : int(grid.first().size());
}

// The grid from sheet row `firstRow` down, one call per cell; the sheet is
// named (again) with every column when a name is given.
void writeGrid(const OleVariant &sheet, const GridText &grid, int firstRow, const QString *sheetName)
{
    for (int column = 1; column <= columnCountOf(grid); ++column) {
        sheet.Get(QStringLiteral("Columns"), {column}).Put(QStringLiteral("NumberFormat"), {}, kTextFormat);
        if (sheetName != nullptr)
            sheet.Put(QStringLiteral("Name"), {}, *sheetName);
        for (int row = 0; row < int(grid.size()); ++row)
            sheet.Put(QStringLiteral("Cells"), {firstRow + row, column}, StorableText(grid[row].value(column - 1)));
        sheet.Get(QStringLiteral("Columns"), {column}).Put(QStringLiteral("Columnwidth"), {}, kColumnWidth);
    }
}

// Four columns from `firstColumn`: the captions in `firstRow`, each edit text
// repeated on the `rowCount` - 1 rows below. No text format here.
void writeInformation(const OleVariant &sheet, const BoxInformation &information, int firstColumn, int firstRow,
                      int rowCount)
{
    for (int k = 0; k < int(information.size()); ++k) {
        const int column = firstColumn + k;
        sheet.Get(QStringLiteral("Columns"), {column}).Put(QStringLiteral("Columnwidth"), {}, kColumnWidth);
        sheet.Put(QStringLiteral("Cells"), {firstRow, column}, StorableText(information[k].caption));
        for (int row = firstRow + 1; row < firstRow + rowCount; ++row)
            sheet.Put(QStringLiteral("Cells"), {row, column}, StorableText(information[k].text));
    }
}

// A box's grid from `firstRow` down and its information beside it.
void writeBox(const OleVariant &sheet, const GridText &grid, const BoxInformation &information, int firstRow,
              int informationColumn, const QString *sheetName)
{
    writeGrid(sheet, grid, firstRow, sheetName);
    writeInformation(sheet, information, informationColumn, firstRow, int(grid.size()));
}

struct Workbook {
    OleVariant application;
    OleVariant book;
};

Workbook newWorkbook()
{
    Workbook workbook;
    workbook.application = CreateOleObject(QStringLiteral("Excel.application"));
    const OleVariant books = workbook.application.Call(QStringLiteral("WorkBooks"));
    workbook.book = books.Call(QStringLiteral("Add"));
    return workbook;
}

// No file format is given: the server writes the format the name asks for.
void saveAndQuit(const Workbook &workbook, const QString &fileName)
{
    workbook.application.Call(QStringLiteral("ActiveWorkbook")).Call(QStringLiteral("saveas"), {fileName});
    workbook.book.Call(QStringLiteral("Close"));
    workbook.application.Call(QStringLiteral("quit"));
}

// The files are all written and put on disk before the first one replaces
// anything, so a failure leaves none of them and every earlier file whole.
void writeExportFiles(const QList<QPair<QString, QByteArray>> &files)
{
    std::vector<std::unique_ptr<ReplacementFile>> written;
    std::vector<ReplacementFile *> finished;
    for (const auto &[path, bytes] : files) {
        written.push_back(std::make_unique<ReplacementFile>(path));
        ReplacementFile &file = *written.back();
        if (!file.Open() || !file.Write(bytes) || !file.Finish())
            throw ExportError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.ErrorString()));
        finished.push_back(&file);
    }
    if (const ReplacementFile *failed = ReplacementFile::PublishTogether(finished))
        throw ExportError(QStringLiteral("Cannot write \"%1\": %2").arg(failed->Destination(), failed->ErrorString()));
}

void exportWorkbook(const ResultsExport &results, const QString &fileName)
{
    const Workbook workbook = newWorkbook();
    QStringList sheetNames = kNewWorkbookSheets;
    for (int box = 1; box <= results.BoxCount; ++box) {
        const BoxExport &exported = results.Boxes[static_cast<size_t>(box - 1)];
        QStringList others = sheetNames;
        others.removeAt(box - 1);
        const QString name = ValidSheetName(exported.SheetName(), QStringLiteral("Box %1").arg(box), others);
        sheetNames[box - 1] = name;
        writeBox(workbook.application.Get(QStringLiteral("Sheets"), {box}), exported.Grid, exported.Information, 1,
                 columnCountOf(exported.Grid) + 1, &name);
    }
    saveAndQuit(workbook, fileName);
}

void exportMergedWorkbook(const ResultsExport &results, const QString &fileName)
{
    const Workbook workbook = newWorkbook();
    const OleVariant sheet = workbook.application.Get(QStringLiteral("Sheets"), {1});
    const BoxExport &box1 = results.Boxes[0];
    const QString name1 = ValidSheetName(box1.SheetName(), QStringLiteral("Box 1"), kNewWorkbookSheets.mid(1));
    const int informationColumn = columnCountOf(box1.Grid) + 1;
    writeBox(sheet, box1.Grid, box1.Information, 1, informationColumn, &name1);
    // Box 2's header row right under box 1's last row; the sheet keeps box 1's name.
    writeBox(sheet, results.Boxes[1].Grid, results.Boxes[1].Information, int(box1.Grid.size()) + 1,
             informationColumn, nullptr);
    saveAndQuit(workbook, fileName);
}

void exportCsv(const ResultsExport &results, const QString &fileName)
{
    const QByteArray box1 = CsvLines(results.Boxes[0].Grid, results.Boxes[0].Information);
    const QByteArray box2 = CsvLines(results.Boxes[1].Grid, results.Boxes[1].Information);
    if (results.Merge) {
        writeExportFiles({{fileName, box1 + box2}});
        return;
    }
    // Both files, whatever the box count.
    writeExportFiles(
        {{BoxCsvPath(fileName, results.Boxes[0].PageCaption, QStringLiteral("Box 1")), box1}, {fileName, box2}});
}

}  // namespace

bool IsCsvName(const QString &fileName)
{
    return fileName.right(4).compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
}

void ExportResults(const ResultsExport &results, const QString &fileName)
{
    if (IsCsvName(fileName)) {
        exportCsv(results, fileName);
        return;
    }
    if (results.Merge) {
        exportMergedWorkbook(results, fileName);
        return;
    }
    if (results.BoxCount != 1 && results.BoxCount != 2)
        throw ExportError(QStringLiteral("No box count is selected."));
    exportWorkbook(results, fileName);
}
