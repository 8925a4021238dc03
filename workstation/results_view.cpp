// The results view: grids and diagrams following each other, the status
// pane, the image page with its fit and full-size views, and the box preview.
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>

#include "U_QryScanner.h"
#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "export/U_BoxPreview.h"
#include "fit_image.h"
#include "picture_save.h"
#include "ui_U_QryScanner.h"

namespace {

// Makes the first data row whose position label is the diagram's active
// cell the current row and scrolls it to the top; no match changes nothing.
void selectActivePosition(const TRkBoxCDB *diagram, QTableWidget *grid)
{
    const QString label = diagram->ActiveLocation().trimmed();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *item = grid->item(row, 1);
        if (item == nullptr || item->text().trimmed() != label)
            continue;
        grid->setCurrentCell(row, 0);
        grid->scrollToItem(grid->item(row, 0) ? grid->item(row, 0) : item, QAbstractItemView::PositionAtTop);
        return;
    }
}

}  // namespace

void TFrm_QryScanner::ShowPosition(QTableWidget *grid, const PositionResult &position)
{
    const QString label = QString::number(position.Number);
    const std::pair<int, QString> cells[] = {{1, label}, {0, label}, {2, position.Text}};
    for (const auto &[column, text] : cells) {
        if (QTableWidgetItem *item = grid->item(position.Number - 1, column))
            item->setText(text);
        else
            grid->setItem(position.Number - 1, column, new QTableWidgetItem(text));
    }
}

void TFrm_QryScanner::ResetResultGrids()
{
    ResetGrid(ui->SG);
    ResetGrid(ui->SG_Box2);
}

void TFrm_QryScanner::RkBoxCDBChange()
{
    selectActivePosition(ui->RkBoxCDB, ui->SG);
}

void TFrm_QryScanner::RkBoxCDB_Box2Change()
{
    selectActivePosition(ui->RkBoxCDB_Box2, ui->SG_Box2);
}

void TFrm_QryScanner::SGClick(int row, int)
{
    // The grid selects whole rows by itself; the diagram does not follow.
    if (auto *grid = qobject_cast<QTableWidget *>(sender()))
        grid->selectRow(row);
}

void TFrm_QryScanner::RPC_ShowBoxChange()
{
    const bool box2 = ui->RPC_ShowBox->currentWidget() == ui->TS_Box2;
    ui->RSP_Hint->setText(box2 ? ui->Lbl_HintBox2->text() : ui->Lbl_Hint->text());
}

void TFrm_QryScanner::Chb_ShowImageStyleClick()
{
    if (ui->Chb_ShowImageStyle->isChecked()) {
        ui->Img_Scanner->setStretch(false);
        FitImage(ui->Img_Scanner, 701, 507, 1, 2);
    } else {
        ui->Img_Scanner->resize(ui->Img_Scanner->Picture().size());
        ui->Img_Scanner->update();
    }
    UpdateScannerScrollExtent();
}

void TFrm_QryScanner::UpdateScannerScrollExtent()
{
    const QRect placed = ui->Img_Scanner->geometry();
    const QSize viewport = ui->Scb_Image->maximumViewportSize();
    ui->Scb_ImageContents->resize(std::max(viewport.width(), placed.right() + 1),
                                  std::max(viewport.height(), placed.bottom() + 1));
}

void TFrm_QryScanner::Btn_SavePictureClick()
{
    const QString failure = SavePictureThroughDialog(SavePictureDialog1, ui->Img_Scanner->Picture());
    if (!failure.isEmpty())
        ShowWarning(FCaptions.PictureNotSaved(failure));
}

void TFrm_QryScanner::Img_SquareDblClick(TImage *Sender)
{
    if (Sender == nullptr)
        return;
    TFrm_BoxPreview preview(this);
    preview.SetPicture(Sender->Picture());
    preview.exec();
}
