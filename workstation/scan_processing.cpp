// Scanning: the two scan buttons and the capture handler that turns one
// scanned image into the results of one or two boxes.
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QScrollArea>

#include <utility>
#include <vector>

#include "U_QryScanner.h"
#include "box_geometry.h"
#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "decoder_binding.h"
#include "fit_image.h"
#include "private_temporary_folder.h"
#include "ini_file.h"
#include "scan_files.h"
#include "twain/dudazovaza.h"
#include "ui_U_QryScanner.h"

namespace {

const QString kScanMode = QStringLiteral("1");
const QString kPreviewMode = QStringLiteral("2");

bool fieldValue(const QLineEdit *field, int &value)
{
    return ParseDecimalInteger(field->text().trimmed(), value);
}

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
    return {ui->Img_Square, ui->Pnl_Box1, ui->SG,       ui->Lbl_Hint, ui->RkBoxCDB,
            ui->Edt_Top,    ui->Edt_Left, ui->Edt_Width, ui->Edt_Height, ui->Edt_Row,
            ui->Edt_Column, QStringLiteral("Img_Square_")};
}

TFrm_QryScanner::BoxControls TFrm_QryScanner::Box2Controls() const
{
    return {ui->Img_Rectangle,  ui->Pnl_Box2,      ui->SG_Box2,        ui->Lbl_HintBox2,
            ui->RkBoxCDB_Box2,  ui->Edt_TopBox2,   ui->Edt_LeftBox2,   ui->Edt_WidthBox2,
            ui->Edt_HeightBox2, ui->Edt_RowBox2,   ui->Edt_ColumnBox2, QStringLiteral("Img_Rectangle_")};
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

    if (!ProcessCapture(scanned, scan)) {
        // The unattended command reports LastScan() itself.
        if (!FUnattended)
            ShowWarning(ScanFailureText(FLastScan, IsChineseFace()));
        return;
    }
    RPC_ShowBoxChange();
}

bool TFrm_QryScanner::ProcessCapture(const QImage &scanned, bool scan)
{
    if (Decoder().QuorvexImage1 == nullptr) {
        FLastScan.Failure = ScanFailure::NoDecoder;
        FLastScan.Detail = FDecoderError;
        return false;
    }
    // This capture's position and box images, and only they: another run
    // from the same installation never reads them. Removed with everything
    // in it however the processing ends; a killed run's is removed at the
    // next start.
    const PrivateTemporaryFolder folder(QStringLiteral("Orvanta-scan"));
    if (!folder.IsValid()) {
        FLastScan.Failure = ScanFailure::RunFolder;
        FLastScan.Detail = folder.ErrorString();
        return false;
    }
    const QString files = folder.Path() + QLatin1Char('/');
    FLastScan.Box = 1;
    if (!ProcessBox(scanned, Box1Controls(), scan, files))
        return false;
    if (ui->Cmb_BoxCount->currentIndex() == 1) {
        FLastScan.Box = 2;
        if (!ProcessBox(scanned, Box2Controls(), scan, files))
            return false;
    }
    FLastScan.Box = 0;
    return true;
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

bool TFrm_QryScanner::ProcessBox(const QImage &scanned, const BoxControls &box, bool layOutDiagram,
                                 const QString &folder)
{
    ResetGrid(box.grid);
    box.hint->clear();

    int rows = 0;
    int columns = 0;
    if (!fieldValue(box.rows, rows) || !fieldValue(box.columns, columns)) {
        FLastScan.Failure = ScanFailure::TemplateValues;
        return false;
    }
    if (!TRkBoxCDB::GridSizeAllowed(rows, columns)) {
        FLastScan.Failure = ScanFailure::GridSize;
        return false;
    }
    if (!CutBox(scanned, box, rows, columns))
        return false;
    // Named before the positions are processed, from the time at that moment.
    const QString boxFile = folder + BoxImageFileName(box.filePrefix, QDateTime::currentDateTime());
    BoxCounts counts;
    QString decodedPositions;
    if (!DecodePositions(box.image, rows, columns, box.grid, folder, counts, decodedPositions))
        return false;

    if (layOutDiagram) {
        box.diagram->setDrawLocation(1);
        box.diagram->SetGrid(decodedPositions, rows, columns, 0, 1);
    }

    // The marked box image goes through its file and back, and then fills
    // its outline.
    FLastScan.Failure = ScanFailure::PositionFile;
    FLastScan.Detail = boxFile;
    if (!WriteBitmapFile(boxFile, box.image->Picture())) {
        QFile::remove(boxFile);
        return false;
    }
    box.image->setGeometry(box.outline->contentsRect());
    box.image->setStretch(true);
    QImage reloaded;
    const bool loaded = reloaded.load(boxFile, "BMP");
    QFile::remove(boxFile);
    if (!loaded)
        return false;
    FLastScan.Failure = ScanFailure::None;
    FLastScan.Detail.clear();
    box.image->setPicture(reloaded.convertToFormat(QImage::Format_RGB32));

    box.hint->setText(QStringLiteral("%1/%2").arg(counts.Decoded).arg(counts.Failed));
    FLastScan.Boxes.push_back(counts);
    return true;
}

bool TFrm_QryScanner::CutBox(const QImage &scanned, const BoxControls &box, int rows, int columns)
{
    box.image->setVisible(true);
    box.image->setStretch(false);
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    if (!fieldValue(box.top, top) || !fieldValue(box.left, left) || !fieldValue(box.width, width)
        || !fieldValue(box.height, height)) {
        FLastScan.Failure = ScanFailure::TemplateValues;
        return false;
    }
    const BoxRegion region = BoxRegionOf(scanned.width(), scanned.height(), top, left, width, height);
    if (!ImageSizeAllowed(region.Width(), region.Height())) {
        FLastScan.Failure = ScanFailure::BoxTooLarge;
        return false;
    }
    if (!RegionTouchesImage(scanned.width(), scanned.height(), region)) {
        FLastScan.Failure = ScanFailure::BoxOutsideScan;
        return false;
    }
    const int cellWidth = CellSize(static_cast<int>(region.Width()), columns);
    const int cellHeight = CellSize(static_cast<int>(region.Height()), rows);
    if (!ImageSizeAllowed(cellWidth, cellHeight)) {
        FLastScan.Failure = ScanFailure::PositionsTooSmall;
        return false;
    }
    if (!EveryPositionTouchesImage(scanned.width(), scanned.height(), region, rows, columns, cellWidth,
                                   cellHeight)) {
        FLastScan.Failure = ScanFailure::BoxOutsideScan;
        return false;
    }
    const QImage picture = ColourKeyedCopy(scanned, region);
    if (picture.isNull()) {
        FLastScan.Failure = ScanFailure::BoxTooLarge;
        return false;
    }
    box.image->setPicture(picture);
    return true;
}
