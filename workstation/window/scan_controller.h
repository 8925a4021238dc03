// Scanning from the window: the two scan buttons, and the capture handler
// that has one scanned image processed while the pages follow it.
#pragma once

#include <QObject>
#include <QString>

#include "scan/scan_outcome.h"

class Captions;
class ConfigurationPage;
class DUdazOvaza;
class ImagePage;
class QImage;
class QTabWidget;
class ResultsPage;

class ScanController : public QObject {
    Q_OBJECT

public:
    // The pages under `pages` whose views follow a scan; everything given
    // must outlive the controller.
    struct Views {
        QTabWidget *pages;
        ResultsPage *results;
        ImagePage *image;
        ConfigurationPage *configuration;
    };
    ScanController(DUdazOvaza &acquisition, const Views &views, const Captions &captions, QObject *parent);

    // "1" after the scan button, "2" after the preview button, empty before
    // either; only then does a capture get processed.
    QString ScanMode() const { return FScanMode; }
    void ForgetMode() { FScanMode.clear(); }
    // True while a captured image is being processed.
    bool Capturing() const { return FCapturing; }
    // What the last captured image gave: each box's counts, or why the
    // processing stopped.
    const ScanOutcome &LastScan() const { return FLastScan; }
    // No one answers a message box: a failed scan is left to LastScan().
    void SetUnattended(bool unattended) { FUnattended = unattended; }

    void Scan();
    void ScanAndPreview();
    // The acquisition component's image, alive only during this call.
    void Capture(const QImage *bmp);

private:
    class CaptureViews;

    DUdazOvaza &FAcquisition;
    const Views FViews;
    const Captions &FCaptions;
    QString FScanMode;
    bool FCapturing = false;
    bool FUnattended = false;
    ScanOutcome FLastScan;
};
