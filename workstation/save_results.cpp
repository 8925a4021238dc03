// SAVE AS: the shown results and the typed box information handed to the
// export.
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>

#include "U_QryScanner.h"
#include "export/results_export.h"
#include "save_dialog.h"
#include "ui_U_QryScanner.h"

BoxInformation TFrm_QryScanner::BoxInformationOf(int box) const
{
    // Box 1 reads the fields of the first page, and any other number reads the second page's. Each
    // pair is a label's caption with the text typed beside it.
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
    // The caption is looked up by page rather than by index, so it follows the form's tab order
    // and tab text.
    return ui->RPC_ShowBox->tabText(ui->RPC_ShowBox->indexOf(box == 1 ? ui->TS : ui->TS_Box2));
}

QList<QLineEdit *> TFrm_QryScanner::BoxInformationFields() const
{
    // These are the eight fields of both boxes, cleared together after a successful export.
    return {ui->EdtBCode,     ui->EdtBInfo,     ui->EdtYBInfo,    ui->Edt_Location,
            ui->Edt_BoxCode2, ui->Edt_BoxInfo2, ui->Edt_BoxType2, ui->Edt_Location2};
}

void TFrm_QryScanner::Btn_SaveAllClick()
{
    const QString fileName = ChooseSaveFile(dlgSavedlg1, FSaveAllFilter);
    // A cancelled dialog and a name of only blanks both stop here without exporting.
    if (fileName.trimmed().isEmpty())
        return;
    // A failed export names its cause and keeps the typed box information:
    // nothing was saved that it could belong to.
    try {
        // An .xls save waits a few seconds for LibreOffice.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on the normal path and on the exception path alike, so a
        // failed export never leaves the wait cursor pushed.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        ExportResults(fileName);
    } catch (const std::exception &error) {
        const QString cause = QString::fromStdString(error.what());
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        FCaptions.ExportFailed(cause),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    ShowMessage(FCaptions.ExportDone());
    for (QLineEdit *field : BoxInformationFields())
        field->clear();
}

ResultsExport TFrm_QryScanner::ShownResults() const
{
    ResultsExport results;
    for (int box = 1; box <= 2; ++box) {
        const ShownBox &shown = FShownBoxes[static_cast<size_t>(box - 1)];
        // Slot box - 1 holds box 1 or 2; each slot gets its grid text, typed information and page
        // caption.
        results.Boxes[static_cast<size_t>(box - 1)] = {GridTextOf(shown.Header, shown.Result), BoxInformationOf(box),
                                                        BoxPageCaption(box)};
    }
    const int index = ui->Cmb_BoxCount->currentIndex();
    // Combo index 0 means one box and 1 means two; any other index, including -1 for no selection,
    // gives 0.
    results.BoxCount = index == 0 ? 1 : index == 1 ? 2 : 0;
    results.Merge = ui->Chb_UNION->isChecked();
    return results;
}

void TFrm_QryScanner::ExportResults(const QString &fileName)
{
    // The filter is remembered only for a non-CSV name that merges or has a box count. An empty
    // configured filter falls back to the default.
    const ResultsExport results = ShownResults();
    // A workbook save proposes the configured filter next time.
    if (!IsCsvName(fileName) && (results.Merge || results.BoxCount != 0))
        FSaveAllFilter = FExportFilter.trimmed().isEmpty() ? DefaultExportFilter : FExportFilter;
    ::ExportResults(results, fileName);
}
