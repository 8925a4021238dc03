/*
 * Drives the results page: one grid and one diagram per box, the typed box information, a status
 * bar and SAVE AS. The scan steps (ResetGrid, SetPositionCount, ShowPosition, LayOutDiagram,
 * ShowBoxFinished, KeepResult) fill the views, and FShownBoxes keeps each box's header, last
 * result and last finished counts. Those counts feed the hints and the status bar, and the results
 * feed ShownResults for export. Attach must run before LoadConfiguration, LoadCaptions or any
 * slot, because they read the stored settings and captions. A change in a diagram selects the
 * matching grid row, but a click in a grid only selects its row. After a workbook export, the save
 * dialog's next filter becomes the configured one.
 */
#include "window/results_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include "controls/U_RkBoxCDB.h"
#include "export/results_export.h"
#include "ini_file.h"
#include "save_dialog.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "ui_results_page.h"
#include "window/message_boxes.h"

namespace {

// Makes the first data row whose position label is the diagram's active
// cell the current row and scrolls it to the top; no match changes nothing.
void selectActivePosition(const TRkBoxCDB *diagram, QTableWidget *grid)
{
    // Both sides are trimmed before comparing. Column 1 holds the position label that ShowPosition
    // writes.
    const QString label = diagram->ActiveLocation().trimmed();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *item = grid->item(row, 1);
        // Rows with no item in column 1 are skipped, not treated as a match.
        if (item == nullptr || item->text().trimmed() != label)
            continue;
        grid->setCurrentCell(row, 0);
        // The scroll targets the row's column 0 item when it exists, otherwise the matched label
        // item.
        grid->scrollToItem(grid->item(row, 0) ? grid->item(row, 0) : item, QAbstractItemView::PositionAtTop);
        return;
    }
}

}  // namespace

ResultsPage::ResultsPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ResultsPage>()), FSaveAllFilter(Settings::DefaultExportFilter())
{
    ui->setupUi(this);
    // The hint label takes the stretch, while the progress bar stays as a permanent widget.
    ui->StatusBar1->addWidget(ui->RSP_Hint, 1);
    ui->StatusBar1->addPermanentWidget(ui->PBar);

    for (QTableWidget *grid : {ui->SG, ui->SG_Box2}) {
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        // These default widths hold until LoadColumnWidths applies the stored ones.
        for (int column = 0; column < 3; ++column)
            grid->setColumnWidth(column, Settings::kDefaultColumnWidths[column]);
    }

    connect(ui->Chb_UNION, &QCheckBox::toggled, this, &ResultsPage::Chb_UNIONClick);
    connect(ui->BtnExit, &QPushButton::clicked, this, &ResultsPage::ExitRequested);
    connect(ui->Btn_ReadAll, &QPushButton::clicked, this, &ResultsPage::ScanRequested);
    connect(ui->RkBoxCDB, &TRkBoxCDB::OnChange, this, &ResultsPage::RkBoxCDBChange);
    connect(ui->RkBoxCDB_Box2, &TRkBoxCDB::OnChange, this, &ResultsPage::RkBoxCDB_Box2Change);
    connect(ui->SG, &QTableWidget::cellClicked, this, &ResultsPage::SGClick);
    connect(ui->SG_Box2, &QTableWidget::cellClicked, this, &ResultsPage::SGClick);
    connect(ui->RPC_ShowBox, &QTabWidget::currentChanged, this, &ResultsPage::RPC_ShowBoxChange);
    connect(ui->Btn_SaveAll, &QPushButton::clicked, this, &ResultsPage::Btn_SaveAllClick);
    dlgSavedlg1 = NewSaveDialog(this, QStringLiteral("dlgSavedlg1"));
}

ResultsPage::~ResultsPage() = default;

void ResultsPage::Attach(Settings &settings, const Captions &captions)
{
    FSettings = &settings;
    FCaptions = &captions;
}

void ResultsPage::LoadConfiguration()
{
    FExportFilter = FSettings->ExportFilter();
    // Loading the setting is no change of it: nothing to write back.
    const QSignalBlocker blocker(ui->Chb_UNION);
    ui->Chb_UNION->setChecked(FSettings->MergeExport());
}

void ResultsPage::LoadCaptions()
{
    // Caption keys are Latin-1 literals converted to QString.
    auto caption = [this](const char *key) { return FCaptions->Caption(QString::fromLatin1(key)); };
    ui->Chb_UNION->setText(caption("MergeExport"));
    ResetGrid(ui->SG, caption("Cells100"), caption("Cells110"), caption("Cells120"));
    ResetGrid(ui->SG_Box2, caption("Cells200"), caption("Cells210"), caption("Cells220"));
}

void ResultsPage::LoadColumnWidths()
{
    for (QTableWidget *grid : {ui->SG, ui->SG_Box2}) {
        for (int column = 0; column < 3; ++column)
            // A hand-edited width is kept to something the grid can show.
            grid->setColumnWidth(column, std::clamp(FSettings->ColumnWidth(column), 0, 4000));
    }
}

bool ResultsPage::ShowDefaultLayout(const TemplateValues &defaults, bool twoBoxes)
{
    // The diagrams start with the default template's grid, whichever
    // template is selected; scans lay them out from the fields later.
    ui->RkBoxCDB->setDrawLocation(1);
    ui->RkBoxCDB_Box2->setDrawLocation(1);
    int rows = 0;
    int columns = 0;
    // Box 1's grid is set only when both its rows and columns parse. If box 2's values fail, box 1
    // is already laid out when false is returned.
    if (!ParseDecimalInteger(defaults[kB1Row], rows) || !ParseDecimalInteger(defaults[kB1Column], columns))
        return false;
    ui->RkBoxCDB->SetGrid(QString(), rows, columns, 0, 1);
    if (twoBoxes) {
        if (!ParseDecimalInteger(defaults[kB2Row], rows) || !ParseDecimalInteger(defaults[kB2Column], columns))
            return false;
        // With one box, box 2's diagram keeps whatever grid it had.
        ui->RkBoxCDB_Box2->SetGrid(QString(), rows, columns, 0, 1);
    }
    return true;
}

void ResultsPage::ClearHints()
{
    ClearHint(1);
    ClearHint(2);
}

void ResultsPage::ClearHint(int box)
{
    // box must be 1 or 2; it indexes the two-element array without a check.
    FShownBoxes[static_cast<size_t>(box - 1)].FinishedCounts.reset();
    DrawHint(box);
}

QString ResultsPage::HintText(int box) const
{
    const std::optional<BoxCounts> &counts = FShownBoxes[static_cast<size_t>(box - 1)].FinishedCounts;
    // For example, 12 decoded and 3 failed show as 12/3; with no finished counts the result is an
    // empty string.
    return counts ? QStringLiteral("%1/%2").arg(counts->Decoded).arg(counts->Failed) : QString();
}

// Only the box's own label is redrawn here; the status bar follows only when the shown tab
// changes.
void ResultsPage::DrawHint(int box)
{
    (box == 1 ? ui->Lbl_Hint : ui->Lbl_HintBox2)->setText(HintText(box));
}

void ResultsPage::ShowSecondBox(bool two)
{
    ui->SG_Box2->setVisible(two);
    // The tab is looked up by its page, so its position in the tab widget does not matter.
    ui->RPC_ShowBox->setTabVisible(ui->RPC_ShowBox->indexOf(ui->TS_Box2), two);
}

QTableWidget *ResultsPage::Grid(int box) const
{
    return box == 1 ? ui->SG : ui->SG_Box2;
}

void ResultsPage::ResetGrid(QTableWidget *grid, const QString &header0, const QString &header1,
                            const QString &header2)
{
    // The box is found by comparing pointers: any grid other than box 2's counts as box 1.
    ShownBox &shown = FShownBoxes[grid == ui->SG_Box2 ? 1 : 0];
    shown.Header = {header0, header1, header2};
    // The result is cleared but FinishedCounts is kept, so the hint still shows the last finished
    // counts.
    shown.Result = BoxResult{};
    // The header row is the grid's header; the one data row is row 1.
    grid->clearContents();
    grid->setColumnCount(3);
    grid->setRowCount(1);
    grid->setHorizontalHeaderLabels({header0, header1, header2});
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    grid->setItem(0, 1, new QTableWidgetItem(QString()));
    grid->setItem(0, 2, new QTableWidgetItem(QString()));
}

void ResultsPage::ResetGrid(int box)
{
    // GridHeaders must give at least three entries, since indexes 0 to 2 are read.
    const QStringList headers = FCaptions->GridHeaders(box);
    ResetGrid(Grid(box), headers[0], headers[1], headers[2]);
}

void ResultsPage::ResetResultGrids()
{
    ResetGrid(1);
    ResetGrid(2);
}

void ResultsPage::SetPositionCount(int box, int count)
{
    // The header is the grid's own; data row n is table row n - 1.
    Grid(box)->setRowCount(count);
}

void ResultsPage::ShowPosition(int box, const PositionResult &position)
{
    QTableWidget *grid = Grid(box);
    // For example, Number 7 writes 7 into columns 1 and 0 and the text into column 2, all in table
    // row 6.
    const QString label = QString::number(position.Number);
    const std::pair<int, QString> cells[] = {{1, label}, {0, label}, {2, position.Text}};
    for (const auto &[column, text] : cells) {
        // Number must lie between 1 and the row count. An existing item is re-texted; otherwise a
        // new item is created, which the table takes ownership of.
        if (QTableWidgetItem *item = grid->item(position.Number - 1, column))
            item->setText(text);
        else
            grid->setItem(position.Number - 1, column, new QTableWidgetItem(text));
    }
}

void ResultsPage::LayOutDiagram(const BoxResult &box)
{
    TRkBoxCDB *diagram = box.Box == 1 ? ui->RkBoxCDB : ui->RkBoxCDB_Box2;
    diagram->setDrawLocation(1);
    // The diagram's grid is the box's rows and columns with its decoded positions marked.
    diagram->SetGrid(box.DecodedPositions(), box.Rows, box.Columns, 0, 1);
}

void ResultsPage::ShowBoxFinished(const BoxResult &box)
{
    ShownBox &shown = FShownBoxes[static_cast<size_t>(box.Box - 1)];
    shown.Result = box;
    // The result and its counts are stored together, so the hint matches the grid's data.
    shown.FinishedCounts = box.Counts();
    DrawHint(box.Box);
}

void ResultsPage::KeepResult(BoxResult &&box)
{
    // Unlike ShowBoxFinished, this leaves FinishedCounts alone, so the hint keeps the last
    // finished box's counts.
    FShownBoxes[static_cast<size_t>(box.Box - 1)].Result = std::move(box);
}

QProgressBar *ResultsPage::ProgressBar() const
{
    return ui->PBar;
}

QList<QWidget *> ResultsPage::ScanLockedControls() const
{
    return {ui->Btn_ReadAll};
}

void ResultsPage::RkBoxCDBChange()
{
    selectActivePosition(ui->RkBoxCDB, ui->SG);
}

void ResultsPage::RkBoxCDB_Box2Change()
{
    selectActivePosition(ui->RkBoxCDB_Box2, ui->SG_Box2);
}

void ResultsPage::SGClick(int row, int)
{
    // The grid selects whole rows by itself; the diagram does not follow.
    if (auto *grid = qobject_cast<QTableWidget *>(sender()))
        grid->selectRow(row);
}

void ResultsPage::RPC_ShowBoxChange()
{
    // Any tab other than box 2's shows box 1's hint.
    const bool box2 = ui->RPC_ShowBox->currentWidget() == ui->TS_Box2;
    ui->RSP_Hint->setText(HintText(box2 ? 2 : 1));
}

void ResultsPage::Chb_UNIONClick()
{
    // A failed store keeps the check box as clicked and only warns, naming the settings file.
    if (!FSettings->SetMergeExport(ui->Chb_UNION->isChecked()))
        ShowWarning(this, FCaptions->MergeSettingNotStored(FSettings->Path()));
}

BoxInformation ResultsPage::BoxInformationOf(int box) const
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

QString ResultsPage::BoxPageCaption(int box) const
{
    return ui->RPC_ShowBox->tabText(ui->RPC_ShowBox->indexOf(box == 1 ? ui->TS : ui->TS_Box2));
}

QList<QLineEdit *> ResultsPage::BoxInformationFields() const
{
    // These are box 1's four fields followed by box 2's four, all cleared after a successful
    // export.
    return {ui->EdtBCode,     ui->EdtBInfo,     ui->EdtYBInfo,    ui->Edt_Location,
            ui->Edt_BoxCode2, ui->Edt_BoxInfo2, ui->Edt_BoxType2, ui->Edt_Location2};
}

void ResultsPage::Btn_SaveAllClick()
{
    const QString fileName = ChooseSaveFile(dlgSavedlg1, FSaveAllFilter);
    // A blank name, as from a cancelled dialog, exports nothing.
    if (fileName.trimmed().isEmpty())
        return;
    // A failed export names its cause and keeps the typed box information:
    // nothing was saved that it could belong to.
    try {
        // An .xls save waits a few seconds for LibreOffice.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard is destroyed while the stack unwinds, so the cursor is restored before the
        // warning shows as well as on normal exit.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        ExportResults(fileName);
    } catch (const std::exception &error) {
        ShowWarning(this, FCaptions->ExportFailed(QString::fromStdString(error.what())));
        return;
    }
    ShowMessage(this, FCaptions->ExportDone());
    // The fields are cleared only after a successful export.
    for (QLineEdit *field : BoxInformationFields())
        field->clear();
}

ResultsExport ResultsPage::ShownResults() const
{
    ResultsExport results;
    for (int box = 1; box <= 2; ++box) {
        const ShownBox &shown = FShownBoxes[static_cast<size_t>(box - 1)];
        // Each box's grid text is built from its stored header and last result, not read back from
        // the table cells.
        results.Boxes[static_cast<size_t>(box - 1)] = {GridTextOf(shown.Header, shown.Result), BoxInformationOf(box),
                                                        BoxPageCaption(box)};
    }
    // Index 0 maps to one box and 1 to two; any other index, including -1, gives 0.
    results.BoxCount = FBoxCountIndex == 0 ? 1 : FBoxCountIndex == 1 ? 2 : 0;
    results.Merge = ui->Chb_UNION->isChecked();
    return results;
}

void ResultsPage::ExportResults(const QString &fileName)
{
    // The filter for the next dialog is chosen before the export runs, so it changes even if the
    // export then fails. A blank configured filter falls back to the default. The leading :: calls
    // the free function rather than this method.
    const ResultsExport results = ShownResults();
    // A workbook save proposes the configured filter next time.
    if (!IsCsvName(fileName) && (results.Merge || results.BoxCount != 0))
        FSaveAllFilter = FExportFilter.trimmed().isEmpty() ? Settings::DefaultExportFilter() : FExportFilter;
    ::ExportResults(results, fileName);
}
