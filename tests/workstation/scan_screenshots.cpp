// Draws the documentation's pictures of the workstation after a scan of the
// bundled sample scan: the results page with each box's diagram, the image
// page, the configuration page after a scan preview, and the box preview.
//
// Usage: scan_screenshots OUTPUT_DIR   (run headless: QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "window/U_QryScanner.h"
#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "export/U_BoxPreview.h"
#include "twain/dudazovaza.h"
#include "scan_test_support.h"
#include "workstation_test_support.h"

namespace {

QString outputDir;
int failures = 0;

void save(QWidget *widget, const char *name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(outputDir).filePath(QString::fromLatin1(name));
    if (widget->grab().save(path)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

std::unique_ptr<TFrm_QryScanner> startWindow(const QTemporaryDir &dir, const QByteArray &scanner)
{
    QByteArray config = readBytes(shippedFile("Config.ini"));
    config.replace("ScannerID=CanoScan 9000F", "ScannerID=" + scanner);
    config.replace("DefaultTemplateDesc=Rack100-100", "DefaultTemplateDesc=Rack100-96");
    writeBytes(QDir(dir.path()).filePath(QStringLiteral("Config.ini")), config);
    auto window = std::make_unique<TFrm_QryScanner>(dir.path());
    window->show();
    return window;
}

bool press(TFrm_QryScanner &window, const char *button)
{
    QSignalSpy captured(window.TwainComponent(), &DUdazOvaza::OnCaptrue);
    window.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    return captured.wait(120000) || captured.count() > 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_screenshots OUTPUT_DIR\n");
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);

    // The virtual flatbed with its default picture, the sample scan, and no
    // scanners of this machine.
    QTemporaryDir managerDir;
    useOnlyTheVirtualFlatbed(managerDir);
    qunsetenv("ORVANTA_FLATBED_IMAGE");

    {
        // No scanner yet: the program opens on its configuration page, where
        // the operator tries the template with a scan preview.
        QTemporaryDir dir;
        auto window = startWindow(dir, QByteArray());
        if (!press(*window, "Btn_ScanAndPreview"))
            ++failures;
        save(window.get(), "orvanta-scan-preview.png");
    }

    QTemporaryDir dir;
    auto window = startWindow(dir, "Virtual Flatbed");
    if (!press(*window, "Btn_ReadAll")) {
        std::fprintf(stderr, "the scan brought no image\n");
        return 1;
    }
    auto *boxes = window->findChild<QTabWidget *>(QStringLiteral("RPC_ShowBox"));
    // The operator picks position 37 in the first box's diagram.
    auto *diagram = window->findChild<TRkBoxCDB *>(QStringLiteral("RkBoxCDB"));
    diagram->setActiveIndex(36);
    save(window.get(), "orvanta-scan-box1.png");
    boxes->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("TS_Box2")));
    save(window.get(), "orvanta-scan-box2.png");

    // The window never turns to its image page by itself: give the page its
    // tab for the picture, as a page on show has one.
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("PC"));
    QWidget *imagePage = window->findChild<QWidget *>(QStringLiteral("TS_ShowImage"));
    pages->setTabVisible(pages->indexOf(imagePage), true);
    pages->setCurrentWidget(imagePage);
    save(window.get(), "orvanta-scan-image.png");

    // Box 1 in the preview window, as a double click opens it.
    TFrm_BoxPreview preview;
    preview.SetPicture(window->findChild<TImage *>(QStringLiteral("Img_Square"))->Picture());
    preview.show();
    save(&preview, "orvanta-box-preview.png");
    return failures == 0 ? 0 : 1;
}
