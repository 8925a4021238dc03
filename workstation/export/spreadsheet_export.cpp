// Saving the results of the last scan: the two grids and the box information
// as a workbook through the spreadsheet automation server, or as
// comma-separated text.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>
#include <vector>

#include "U_QryScanner.h"
#include "automation_registry.h"
#include "export/csv_text.h"
#include "export/export_data.h"
#include "export/export_names.h"
#include "storable_text.h"
#include "replacement_file.h"
#include "save_dialog.h"
#include "ui_U_QryScanner.h"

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

}  // namespace

BoxInformation TFrm_QryScanner::BoxInformationOf(int box) const
{
    if (box == 1)
        return {{{ui->lblbox_01->text(), ui->EdtBCode->text()},
                 {ui->lblbox_03->text(), ui->EdtBInfo->text()},
                 {ui->lblbox_02->text(), ui->EdtYBInfo->text()},
                 {ui->lblbox_04->text(), ui->Edt_Location->text()}}};
    return {{{ui->LB2_BoxCode->text(), ui->Edt_BoxCode2->text()},
             {ui->LB2_BoxInfo->text(), ui->Edt_BoxInfo2->text()},
             {ui->LB2_BoxType->text(), ui->Edt_BoxType2->text()},
             {ui->LB2_Location->text(), ui->Edt_Location2->text()}}};
}

QString TFrm_QryScanner::BoxPageCaption(int box) const
{
    return ui->RPC_ShowBox->tabText(ui->RPC_ShowBox->indexOf(box == 1 ? ui->TS : ui->TS_Box2));
}

QString TFrm_QryScanner::SheetNameOf(int box) const
{
    const QString code = (box == 1 ? ui->EdtBCode : ui->Edt_BoxCode2)->text().trimmed();
    return code.isEmpty() ? BoxPageCaption(box) : code;
}

QList<QLineEdit *> TFrm_QryScanner::BoxInformationFields() const
{
    return {ui->EdtBCode,     ui->EdtBInfo,     ui->EdtYBInfo,    ui->Edt_Location,
            ui->Edt_BoxCode2, ui->Edt_BoxInfo2, ui->Edt_BoxType2, ui->Edt_Location2};
}

void TFrm_QryScanner::Btn_SaveAllClick()
{
    const QString fileName = ChooseSaveFile(dlgSavedlg1, FSaveAllFilter);
    if (fileName.trimmed().isEmpty())
        return;
    // A failed export names its cause and keeps the typed box information:
    // nothing was saved that it could belong to.
    try {
        // An .xls save waits a few seconds for LibreOffice.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        ExportResults(fileName);
    } catch (const std::exception &error) {
        const QString cause = QString::fromStdString(error.what());
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        (IsChineseFace() ? QStringLiteral("导出失败：") : QStringLiteral("Export failed: ")) + cause,
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    ShowMessage(IsChineseFace() ? QStringLiteral("Excel 文件导出完成！") : FMsg01);
    for (QLineEdit *field : BoxInformationFields())
        field->clear();
}

void TFrm_QryScanner::ExportResults(const QString &fileName)
{
    // Only the name decides, whichever filter entry was chosen.
    if (fileName.right(4).compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0) {
        ExportCsv(ui->SG, ui->SG_Box2, fileName);
        return;
    }
    if (ui->Chb_UNION->isChecked()) {
        ExportMergedWorkbook(ui->SG, ui->SG_Box2, fileName);
        return;
    }
    switch (ui->Cmb_BoxCount->currentIndex()) {
    case 0:
        ExportWorkbook(ui->SG, nullptr, fileName);
        return;
    case 1:
        ExportWorkbook(ui->SG, ui->SG_Box2, fileName);
        return;
    default:
        throw ExportError(QStringLiteral("No box count is selected."));
    }
}

void TFrm_QryScanner::ExportWorkbook(const QTableWidget *grid1, const QTableWidget *grid2, const QString &fileName)
{
    FSaveAllFilter = FExportFilter.trimmed().isEmpty() ? DefaultExportFilter : FExportFilter;
    const Workbook workbook = newWorkbook();
    QStringList sheetNames = kNewWorkbookSheets;
    for (int box = 1; box <= (grid2 != nullptr ? 2 : 1); ++box) {
        const GridText grid = GridTextOf(box == 1 ? grid1 : grid2);
        QStringList others = sheetNames;
        others.removeAt(box - 1);
        const QString name = ValidSheetName(SheetNameOf(box), QStringLiteral("Box %1").arg(box), others);
        sheetNames[box - 1] = name;
        writeBox(workbook.application.Get(QStringLiteral("Sheets"), {box}), grid, BoxInformationOf(box), 1,
                 columnCountOf(grid) + 1, &name);
    }
    saveAndQuit(workbook, fileName);
}

void TFrm_QryScanner::ExportMergedWorkbook(const QTableWidget *grid1, const QTableWidget *grid2,
                                           const QString &fileName)
{
    FSaveAllFilter = FExportFilter.trimmed().isEmpty() ? DefaultExportFilter : FExportFilter;
    const Workbook workbook = newWorkbook();
    const OleVariant sheet = workbook.application.Get(QStringLiteral("Sheets"), {1});
    const GridText box1 = GridTextOf(grid1);
    const QString name1 = ValidSheetName(SheetNameOf(1), QStringLiteral("Box 1"), kNewWorkbookSheets.mid(1));
    const int informationColumn = columnCountOf(box1) + 1;
    writeBox(sheet, box1, BoxInformationOf(1), 1, informationColumn, &name1);
    // Box 2's header row right under box 1's last row; the sheet keeps box 1's name.
    writeBox(sheet, GridTextOf(grid2), BoxInformationOf(2), int(box1.size()) + 1, informationColumn, nullptr);
    saveAndQuit(workbook, fileName);
}

void TFrm_QryScanner::ExportCsv(const QTableWidget *grid1, const QTableWidget *grid2, const QString &fileName)
{
    const QByteArray box1 = CsvLines(GridTextOf(grid1), BoxInformationOf(1));
    const QByteArray box2 = CsvLines(GridTextOf(grid2), BoxInformationOf(2));
    if (ui->Chb_UNION->isChecked()) {
        writeExportFiles({{fileName, box1 + box2}});
        return;
    }
    // Both files, whatever the box count.
    writeExportFiles({{BoxCsvPath(fileName, BoxPageCaption(1), QStringLiteral("Box 1")), box1}, {fileName, box2}});
}
