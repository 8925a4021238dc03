#include "window/scan_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>

#include <utility>
#include <vector>

#include "scan/scan_processing.h"
#include "settings/captions.h"
#include "twain/dudazovaza.h"
#include "window/configuration_page.h"
#include "window/image_page.h"
#include "window/message_boxes.h"
#include "window/results_page.h"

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

// The pages following one scan's processing.
class ScanController::CaptureViews : public ScanObserver {
public:
    CaptureViews(const Views &views, bool layOutDiagram) : views_(views), layOutDiagram_(layOutDiagram) {}

    void BoxStarted(const BoxResult &box) override
    {
        views_.results->ResetGrid(box.Box);
        views_.results->ClearHint(box.Box);
    }
    void BoxCut(const BoxResult &box) override { views_.configuration->ShowBoxImage(box.Box, box.Image); }
    void DecodingStarted(const BoxResult &box) override
    {
        const int total = int(box.Positions.size());
        // The bar of the page on show, none on the others.
        if (views_.pages->currentWidget() == views_.configuration)
            bar_ = views_.configuration->ProgressBar();
        else if (views_.pages->currentWidget() == views_.results)
            bar_ = views_.results->ProgressBar();
        if (bar_) {
            bar_->setRange(0, total);
            bar_->show();
            bar_->setValue(0);
        }
        views_.results->SetPositionCount(box.Box, total);
    }
    void PositionDecoded(const BoxResult &box, const PositionResult &position) override
    {
        views_.results->ShowPosition(box.Box, position);
        views_.configuration->UpdateBoxImage(box.Box, box.Image);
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
        if (layOutDiagram_)
            views_.results->LayOutDiagram(box);
    }
    void BoxFinished(const BoxResult &box) override
    {
        views_.configuration->FitBoxImage(box.Box, box.Image);
        views_.results->ShowBoxFinished(box);
    }

private:
    const Views &views_;
    const bool layOutDiagram_;
    QProgressBar *bar_ = nullptr;
};

ScanController::ScanController(DUdazOvaza &acquisition, const Views &views, const Captions &captions,
                               QObject *parent)
    : QObject(parent), FAcquisition(acquisition), FViews(views), FCaptions(captions)
{
}

void ScanController::Scan()
{
    if (FCapturing)
        return;
    FScanMode = kScanMode;
    FViews.results->ResetResultGrids();
    FViews.image->RepaintImage();
    FViews.configuration->RepaintImages(true);
    FAcquisition.Acquire(false);
}

void ScanController::ScanAndPreview()
{
    if (FCapturing)
        return;
    FScanMode = kPreviewMode;
    FAcquisition.Acquire(false);
    // The old box images stay on show until the capture replaces them.
    FViews.configuration->RepaintImages(false);
}

void ScanController::Capture(const QImage *bmp)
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
    const CaptureLock lock(FCapturing,
                           FViews.results->ScanLockedControls() + FViews.configuration->ScanLockedControls());
    FLastScan = ScanOutcome{};

    // The bitmap lives only during this call.
    const QImage scanned = bmp->convertToFormat(QImage::Format_RGB32);
    if (scanned.isNull())
        return;
    if (scan)
        FViews.image->ShowScannedImage(scanned);

    ScanRequest request = FViews.configuration->ScanRequestOnShow();
    request.BoxCaptions = {FViews.results->BoxPageCaption(1), FViews.results->BoxPageCaption(2)};
    ScanResult result;
    CaptureViews views(FViews, scan);
    FLastScan = ProcessScan(scanned, request, result, views);
    for (BoxResult &box : result.Boxes)
        FViews.results->KeepResult(std::move(box));
    if (!FLastScan.Succeeded()) {
        // The unattended command reports LastScan() itself.
        if (!FUnattended)
            ShowWarning(FViews.results, FCaptions.ScanFailed(FLastScan));
        return;
    }
    FViews.results->RPC_ShowBoxChange();
}
