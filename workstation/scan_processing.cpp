// Scanning from the window: the two scan buttons, and the capture handler
// that has one scanned image processed while the views follow it.
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>

#include <utility>
#include <vector>

#include "U_QryScanner.h"
#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "fit_image.h"
#include "scan/scan_processing.h"
#include "twain/dudazovaza.h"
#include "ui_U_QryScanner.h"

namespace {

const QString kScanMode = QStringLiteral("1");
const QString kPreviewMode = QStringLiteral("2");

// While a capture is processed the window handles messages between
// positions; a second scan or a template change started then would mix two
// scans in one grid. The scan buttons and the template controls are locked
// for the time and restored as they were, however the processing ends.
class CaptureLock {
public:
    CaptureLock(bool &capturing, const QList<QWidget *> &controls) : capturing_(capturing)
    {
        capturing_ = true;
        for (QWidget *control : controls) {
            saved_.emplace_back(control, control->isEnabled());
            control->setEnabled(false);
        }
    }
    ~CaptureLock()
    {
        for (auto &[control, enabled] : saved_)
            if (control)
                control->setEnabled(enabled);
        capturing_ = false;
    }
    CaptureLock(const CaptureLock &) = delete;
    CaptureLock &operator=(const CaptureLock &) = delete;

private:
    bool &capturing_;
    std::vector<std::pair<QPointer<QWidget>, bool>> saved_;
};

}  // namespace

// The views of the window following one scan's processing.
class TFrm_QryScanner::CaptureViews : public ScanObserver {
public:
    CaptureViews(TFrm_QryScanner &window, bool layOutDiagram) : window_(window), layOutDiagram_(layOutDiagram) {}

    void BoxStarted(const BoxResult &box) override
    {
        window_.ResetGrid(controls(box).grid);
        controls(box).hint->clear();
    }
    void BoxCut(const BoxResult &box) override
    {
        TImage *image = controls(box).image;
        image->setVisible(true);
        image->setStretch(false);
        image->setPicture(box.Image);
    }
    void DecodingStarted(const BoxResult &box) override
    {
        const int total = int(box.Positions.size());
        if (window_.ui->PC->currentIndex() == 2)
            bar_ = window_.ui->PBar_Preview;
        else if (window_.ui->PC->currentIndex() == 0)
            bar_ = window_.ui->PBar;
        if (bar_) {
            bar_->setRange(0, total);
            bar_->show();
            bar_->setValue(0);
        }
        // The header is the grid's own; data row n is table row n - 1.
        controls(box).grid->setRowCount(total);
    }
    void PositionDecoded(const BoxResult &box, const PositionResult &position) override
    {
        window_.ShowPosition(controls(box).grid, position);
        controls(box).image->setPicture(box.Image);
        // The window repaints and stays responsive between positions.
        QCoreApplication::processEvents();
        if (bar_)
            bar_->setValue(bar_->value() + 1);
    }
    void DecodingEnded(const BoxResult &) override
    {
        if (bar_)
            bar_->hide();
        bar_ = nullptr;
    }
    void PositionsDecoded(const BoxResult &box) override
    {
        if (!layOutDiagram_)
            return;
        TRkBoxCDB *diagram = controls(box).diagram;
        diagram->setDrawLocation(1);
        diagram->SetGrid(box.DecodedPositions(), box.Rows, box.Columns, 0, 1);
    }
    void BoxFinished(const BoxResult &box) override
    {
        const BoxControls shown = controls(box);
        shown.image->setGeometry(shown.outline->contentsRect());
        shown.image->setStretch(true);
        shown.image->setPicture(box.Image);
        const BoxCounts counts = box.Counts();
        shown.hint->setText(QStringLiteral("%1/%2").arg(counts.Decoded).arg(counts.Failed));
    }

private:
    BoxControls controls(const BoxResult &box) const
    {
        return box.Box == 1 ? window_.Box1Controls() : window_.Box2Controls();
    }

    TFrm_QryScanner &window_;
    const bool layOutDiagram_;
    QProgressBar *bar_ = nullptr;
};

QList<QWidget *> TFrm_QryScanner::ScanLockedControls() const
{
    QList<QWidget *> controls = {ui->Btn_ReadAll,      ui->Btn_ScanAndPreview, ui->Cmb_TemplateList,
                                 ui->BtnSaveTemplate,  ui->BtnDeleteTemplate,  ui->Btn_SaveDefaultTemp,
                                 ui->Cmb_BoxCount};
    for (int i = 1; i < kTemplateKeyCount; ++i)
        controls << TemplateField(i);
    return controls;
}

TFrm_QryScanner::BoxControls TFrm_QryScanner::Box1Controls() const
{
    return {ui->Img_Square, ui->Pnl_Box1, ui->SG, ui->Lbl_Hint, ui->RkBoxCDB};
}

TFrm_QryScanner::BoxControls TFrm_QryScanner::Box2Controls() const
{
    return {ui->Img_Rectangle, ui->Pnl_Box2, ui->SG_Box2, ui->Lbl_HintBox2, ui->RkBoxCDB_Box2};
}

void TFrm_QryScanner::Btn_ReadAllClick()
{
    if (FCapturing)
        return;
    FScanMode = kScanMode;
    ResetResultGrids();
    ui->Img_Scanner->repaint();
    ui->Img_Preview->repaint();
    ui->Img_Square->repaint();
    ui->Img_Rectangle->repaint();
    OopsTwain1->Acquire(false);
}

void TFrm_QryScanner::Btn_ScanAndPreviewClick()
{
    if (FCapturing)
        return;
    FScanMode = kPreviewMode;
    OopsTwain1->Acquire(false);
    // The old box images stay on show until the capture replaces them.
    ui->Img_Square->repaint();
    ui->Img_Rectangle->repaint();
}

void TFrm_QryScanner::OopsTwain1Captrue(QObject *, const QImage *bmp)
{
    // Before the first scan button the mode is empty: the image is ignored.
    const bool scan = FScanMode == kScanMode;
    if (!scan && FScanMode != kPreviewMode)
        return;
    // A capture nested in one being processed would mix two scans.
    if (FCapturing)
        return;
    // A cancelled or failed transfer brings no image.
    if (bmp == nullptr || bmp->isNull())
        return;
    const CaptureLock lock(FCapturing, ScanLockedControls());
    FLastScan = ScanOutcome{};

    // The bitmap lives only during this call.
    const QImage scanned = bmp->convertToFormat(QImage::Format_RGB32);
    if (scanned.isNull())
        return;
    if (scan)
        ShowScannedImage(scanned);

    ScanResult result;
    CaptureViews views(*this, scan);
    FLastScan = ProcessScan(scanned, CurrentScanRequest(), result, views);
    for (BoxResult &box : result.Boxes)
        FShownBoxes[static_cast<size_t>(box.Box - 1)].Result = std::move(box);
    if (!FLastScan.Succeeded()) {
        // The unattended command reports LastScan() itself.
        if (!FUnattended)
            ShowWarning(FCaptions.ScanFailed(FLastScan));
        return;
    }
    RPC_ShowBoxChange();
}

ScanRequest TFrm_QryScanner::CurrentScanRequest() const
{
    ScanRequest request;
    request.TemplateName = ui->Cmb_TemplateList->currentText().trimmed();
    request.BoxCount = ui->Cmb_BoxCount->currentIndex() == 1 ? 2 : 1;
    request.Values[kBoxCountKey] = QString::number(request.BoxCount);
    for (int i = 1; i < kTemplateKeyCount; ++i)
        request.Values[static_cast<size_t>(i)] = TemplateField(i)->text();
    request.BoxCaptions = {BoxPageCaption(1), BoxPageCaption(2)};
    request.Source = FScannerName;
    return request;
}

void TFrm_QryScanner::ShowScannedImage(const QImage &scanned)
{
    ui->Img_Scanner->setPicture(scanned);
    if (ui->Chb_ShowImageStyle->isChecked()) {
        FitImage(ui->Img_Scanner, ui->Scb_Image->width() - 10, ui->Scb_Image->height() - 10, 1, 2);
    } else {
        ui->Img_Scanner->resize(std::max(scanned.width() - 10, 0), std::max(scanned.height() - 10, 0));
        ui->Img_Scanner->update();
    }
    UpdateScannerScrollExtent();
}
