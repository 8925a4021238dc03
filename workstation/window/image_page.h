// The image page: the whole scan, fitted to the page or at full size, and
// saved as a bitmap file.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ImagePage;
}

class Captions;
class QFileDialog;
class QImage;
class TImage;

class ImagePage : public QWidget {
    Q_OBJECT

public:
    explicit ImagePage(QWidget *parent = nullptr);
    ~ImagePage() override;

    // The face whose messages the page shows; it must outlive the page.
    void Attach(const Captions &captions) { FCaptions = &captions; }

    // A new scan on show, fitted or at full size as the check box says.
    void ShowScannedImage(const QImage &scanned);
    // Paints the scan on show now, before a scan keeps the window busy.
    void RepaintImage();

signals:
    // The scan was double-clicked: show it in a window of its own.
    void PreviewRequested(TImage *image);

public slots:
    void Chb_ShowImageStyleClick();
    void Btn_SavePictureClick();

private:
    // The scroll box's contents cover the image wherever it is placed.
    void UpdateScannerScrollExtent();

    std::unique_ptr<Ui::ImagePage> ui;
    const Captions *FCaptions = nullptr;
    QFileDialog *SavePictureDialog1 = nullptr;
};
