// The component and the lister through this platform's real manager: the
// virtual flatbed in every transfer mode and pixel type, SANE's test and pnm
// backends, the Select Source dialog and the source's own window.
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

#include "dudazovaza.h"
#include "global_memory.h"
#include "twain_lister.h"

namespace {

// Runs the DUdazOvaza component and the Twain lister against the installed TWAIN manager,
// collecting every capture through the OnCaptrue signal. initTestCase moves into a scratch
// directory, points the settings file and SANE's configuration there, and loads only SANE's test
// and pnm backends. init builds a fresh component under a host widget and resets the settings to a
// 50 dpi base. Scan starts an acquisition and spins the event loop until a capture arrives or the
// manager closes. cleanup fails on any error report and requires every global memory block freed.
const QString kFlatbed = QStringLiteral("Virtual Flatbed");
const QString kTester = QStringLiteral("Noname frontend-tester");
const QString kTester2 = QStringLiteral("Noname frontend-tester #2");
const QString kPnm = QStringLiteral("Noname PNM file reader");
const QString kPnm2 = QStringLiteral("Noname PNM file reader #2");

QString scratchPath(const QString &name)
{
    // Relative to the current directory, which initTestCase sets to the scratch directory, so each
    // file written this way is removed with it.
    return QDir::current().filePath(name);
}

QImage rgbPicture()
{
    // At 37 pixels a 24-bit row holds 111 bytes, one short of a multiple of four.
    QImage image(37, 23, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((7 * x + 3 * y) % 256, (11 * y) % 256, (x * y) % 256));
    return image;
}

QImage greyPicture()
{
    // At 29 pixels an 8-bit row holds 29 bytes, also not a multiple of four.
    QImage image(29, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>((9 * x + 13 * y) % 256);
    return image;
}

QImage monoPicture()
{
    // 45 one-bit pixels take five full bytes and five bits of a sixth; index 0 is black and index
    // 1 white.
    QImage image(45, 19, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / 3 + y / 2) % 2) ? 1 : 0);
    return image;
}

QImage palettePicture()
{
    QImage image(13, 9, QImage::Format_Indexed8);
    // Four palette entries; index (x + 2y) mod 4 repeats every four columns and every two rows.
    image.setColorTable({qRgb(220, 20, 60), qRgb(30, 144, 255), qRgb(255, 215, 0), qRgb(34, 139, 34)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + 2 * y) % 4);
    return image;
}

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return false;
    return true;
}

// A PNM file with the magic number, the size and the largest sample value
// each on a line of its own: the pnm backend reads its header line by line
// and takes width and height from one line (on separate lines it misreads
// the height).
void writePnm(const QString &path, const QImage &image)
{
    // Grey pixels have equal red, green and blue, so red alone gives the sample.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QFile file(path);
    // On failure QVERIFY marks the test failed and returns from this helper only.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(grey ? "P5\n" : "P6\n");
    file.write(QByteArray::number(image.width()) + " " + QByteArray::number(image.height()) + "\n");
    file.write("255\n");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            if (grey) {
                file.putChar(static_cast<char>(qRed(colour)));
            } else {
                file.putChar(static_cast<char>(qRed(colour)));
                file.putChar(static_cast<char>(qGreen(colour)));
                file.putChar(static_cast<char>(qBlue(colour)));
            }
        }
}

template <typename Done> void waitUntil(Done done)
{
    // Bounded by the test's own time limit, never by a clock here.
    QCoreApplication::sendPostedEvents();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void writeSettings(const std::function<void(QSettings &)> &edit)
{
    QSettings settings(qEnvironmentVariable("ORVANTA_TWAIN_SETTINGS"), QSettings::IniFormat);
    // Clearing first makes each test start from the same settings: a 50 dpi SANE resolution plus
    // only what the edit writes.
    settings.clear();
    settings.setValue(QStringLiteral("Sane/Resolution"), 50);
    edit(settings);
    settings.sync();
}

void setDeviceOptions(QSettings &settings, const QList<QPair<QString, QString>> &devices)
{
    // Written as a QSettings array: one Device and Options pair per index, with the count stored
    // by endArray.
    settings.beginWriteArray(QStringLiteral("SaneDeviceOptions"));
    for (int i = 0; i < devices.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Device"), devices[i].first);
        settings.setValue(QStringLiteral("Options"), devices[i].second);
    }
    settings.endArray();
}

}  // namespace

class ManagerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir scratch;
    std::unique_ptr<QWidget> host;
    DUdazOvaza *twain = nullptr;
    QList<QImage> images;
    int nilCaptures = 0;
    QStringList reports;

    // A capture counts whether or not it carried an image.
    int Captures() const { return static_cast<int>(images.size()) + nilCaptures; }

    void Scan(bool showUI = false)
    {
        const int before = Captures();
        twain->Acquire(showUI);
        // Either a new capture or a closed manager ends the wait. The checks below then require
        // the manager closed and no hook left, so a capture that leaves the manager open still
        // fails.
        waitUntil([&] { return Captures() > before || !twain->DSMOpen(); });
        QVERIFY(!twain->DSMOpen());
        QVERIFY(!twain->Hooked());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir::setCurrent(scratch.path());
        qputenv("ORVANTA_TWAIN_SETTINGS", scratchPath(QStringLiteral("twain_manager.ini")).toLocal8Bit());
        qunsetenv("ORVANTA_FLATBED_IMAGE");
        // A private SANE configuration: the test and pnm backends only.
        QDir().mkpath(scratchPath(QStringLiteral("sane")));
        QFile dll(scratchPath(QStringLiteral("sane/dll.conf")));
        QVERIFY(dll.open(QIODevice::WriteOnly));
        // Only these two backends are loaded, so the device list does not depend on the machine's
        // own scanners.
        dll.write("test\npnm\n");
        dll.close();
        QFile test(scratchPath(QStringLiteral("sane/test.conf")));
        QVERIFY(test.open(QIODevice::WriteOnly));
        // Two test devices in 8-bit grey showing solid white on a 30 mm bed; the lister names them
        // tester and tester #2.
        test.write("number_of_devices 2\nmode Gray\ndepth 8\ntest-picture \"Solid white\"\n"
                   "geometry_min 0.0\ngeometry_max 30.0\ngeometry_quant 1.0\n");
        test.close();
        // SANE_CONFIG_DIR makes SANE read dll.conf and test.conf from this directory.
        qputenv("SANE_CONFIG_DIR", scratchPath(QStringLiteral("sane")).toLocal8Bit());
    }

    void init()
    {
        host = std::make_unique<QWidget>();
        // Parented to host, so host.reset in cleanup deletes the component.
        twain = new DUdazOvaza(host.get());
        images.clear();
        nilCaptures = 0;
        reports.clear();
        connect(twain, &DUdazOvaza::OnCaptrue, this, [this](QObject *, const QImage *bmp) {
            if (bmp)
                images << bmp->copy();
            else
                ++nilCaptures;
        });
        connect(twain, &DUdazOvaza::OnErrorMessage, this, [this](QObject *, const QString &text) { reports << text; });
        writeSettings([](QSettings &) {});
        qunsetenv("ORVANTA_FLATBED_IMAGE");
    }

    void cleanup()
    {
        // Any error report fails the test, so a test that expects one clears the list itself.
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        host.reset();
        // Once the component is gone, no global memory block may remain.
        QCOMPARE(GlobalBlockCount(), SIZE_T{0});
    }

    void listerListsTheSourcesInOrder()
    {
        Twain lister;
        const std::optional<QStringList> first = lister.Refresh();
        QVERIFY(first.has_value());
        QCOMPARE(first->value(0), kFlatbed);
        // Five sources: the flatbed, two test devices and two pnm devices. The flatbed comes first
        // and the two testers sit side by side.
        QCOMPARE(first->size(), 5);
        QVERIFY(first->contains(kTester));
        QVERIFY(first->contains(kTester2));
        QVERIFY(first->contains(kPnm));
        QCOMPARE(first->indexOf(kTester) + 1, first->indexOf(kTester2));
        const std::optional<QStringList> second = lister.Refresh();
        QCOMPARE(second, first);
        QVERIFY(lister.LibraryPath().endsWith(QStringLiteral("/libTWAIN_32.so")));
        // Valid indices run from 0 to 4, so both 5 and -1 give null.
        QCOMPARE(lister.Source(5), nullptr);
        QCOMPARE(lister.Source(-1), nullptr);
        QVERIFY(lister.SourceManagerLoaded());

        // Its connection stays open beside the component's own.
        twain->Acquire(false);
        waitUntil([&] { return Captures() > 0; });
        // After the component's acquisition has run beside it, the lister's refresh still gives
        // the first list.
        QCOMPARE(lister.Refresh(), first);
    }

    void virtualFlatbed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("file");
        const struct {
            const char *name;
            QImage picture;
            const char *file;
        } pictures[] = {{"RGB", rgbPicture(), "rgb.png"},
                        {"grey", greyPicture(), "grey.png"},
                        {"1-bit", monoPicture(), "mono.bmp"},
                        {"palette", palettePicture(), "palette.png"}};
        const struct {
            const char *name;
            TtransferType mode;
        } modes[] = {{"native", doNativeTransfer}, {"file", doFileTransfer}, {"memory", doMemTransfer}};
        // 3 modes × 4 pictures give 12 rows, named like "memory 1-bit".
        for (const auto &mode : modes)
            for (const auto &picture : pictures)
                QTest::addRow("%s %s", mode.name, picture.name) << int(mode.mode) << picture.picture << picture.file;
    }

    void virtualFlatbed()
    {
        QFETCH(int, mode);
        QFETCH(QImage, picture);
        QFETCH(QString, file);
        QVERIFY(picture.save(scratchPath(file)));
        // The environment variable names the flatbed's picture; init clears it again for the next
        // test.
        qputenv("ORVANTA_FLATBED_IMAGE", scratchPath(file).toLocal8Bit());
        twain->SetTransferType(static_cast<TtransferType>(mode));
        Scan();
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), picture));
        // A 1-bit picture must also stay 1-bit, not just match in colour.
        if (picture.format() == QImage::Format_Mono)
            QCOMPARE(images.front().format(), QImage::Format_Mono);
    }

    void flatbedPictureFromTheSettings()
    {
        QVERIFY(greyPicture().save(scratchPath(QStringLiteral("set.png"))));
        writeSettings([](QSettings &settings) {
            settings.setValue(QStringLiteral("VirtualFlatbed/ImageFile"), scratchPath(QStringLiteral("set.png")));
        });
        Scan();
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), greyPicture()));
    }

    void flatbedDefaultPicture()
    {
        // Beside the manager: the bundled sample scan, 10 pixels per millimetre.
        Scan();
        QCOMPARE(images.size(), 1);
        // 2160 × 2970 pixels at 10 per millimetre is a 216 × 297 mm page.
        QCOMPARE(images.front().size(), QSize(2160, 2970));
    }

    void flatbedWithoutPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << scratchPath(QStringLiteral("missing.png"));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && rgbPicture().save(&buffer, "JPG"));
        QFile cut(scratchPath(QStringLiteral("cut.jpg")));
        // Only half of the JPEG is written, so the file exists but its picture is cut off.
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(jpeg.left(jpeg.size() / 2)) == jpeg.size() / 2);
        QTest::newRow("JPEG cut in half") << cut.fileName();
        const QString fifo = scratchPath(QStringLiteral("fifo.png"));
        // mkfifo fails on an existing path, so an existing FIFO is reused.
        QVERIFY(QFile::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("FIFO") << fifo;
        QTest::newRow("directory") << scratch.path();
    }

    void flatbedWithoutPicture()
    {
        // The scan ends at once without an image, never waiting on the file.
        QFETCH(QString, path);
        qputenv("ORVANTA_FLATBED_IMAGE", path.toLocal8Bit());
        Scan();
        // One capture without an image marks the refused picture; the scan after it shows the
        // component still works.
        QCOMPARE(nilCaptures, 1);
        QVERIFY(rgbPicture().save(scratchPath(QStringLiteral("rgb.png"))));
        qputenv("ORVANTA_FLATBED_IMAGE", scratchPath(QStringLiteral("rgb.png")).toLocal8Bit());
        Scan();
        QCOMPARE(images.size(), 1);
    }

    void saneTestBackend_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("native") << int(doNativeTransfer);
        QTest::newRow("file") << int(doFileTransfer);
        QTest::newRow("memory") << int(doMemTransfer);
    }

    void saneTestBackend()
    {
        QFETCH(int, mode);
        writeSettings([](QSettings &settings) { settings.setValue(QStringLiteral("Manager/DefaultSource"), kTester); });
        twain->SetTransferType(static_cast<TtransferType>(mode));
        Scan();
        QCOMPARE(images.size(), 1);
        const QImage &image = images.front();
        // The whole 30 mm bed at 50 dpi, in colour, all white.
        QVERIFY(qAbs(image.width() - 59) <= 1);
        QVERIFY(qAbs(image.height() - 59) <= 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y) & 0xFFFFFF, QRgb{0xFFFFFF});
    }

    void sanePnmBackend_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("colour") << rgbPicture();
        QTest::newRow("grey") << greyPicture();
    }

    void sanePnmBackend()
    {
        QFETCH(QImage, picture);
        const QString path = scratchPath(QStringLiteral("known.pnm"));
        writePnm(path, picture);
        writeSettings([&](QSettings &settings) {
            settings.setValue(QStringLiteral("Manager/DefaultSource"), kPnm);
            // pnm:0 is the first pnm device; its filename option points it at the file just
            // written.
            setDeviceOptions(settings, {{QStringLiteral("pnm:0"), QStringLiteral("filename=") + path}});
        });
        Scan();
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), picture));
    }

    void saneDeviceFailsMidScan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("native") << int(doNativeTransfer);
        QTest::newRow("file") << int(doFileTransfer);
        QTest::newRow("memory") << int(doMemTransfer);
    }

    void saneDeviceFailsMidScan()
    {
        // The device stops delivering halfway through the lines it announced.
        QFETCH(int, mode);
        twain->SetTransferType(static_cast<TtransferType>(mode));
        const QString path = scratchPath(QStringLiteral("cut.pnm"));
        writePnm(path, rgbPicture());
        QFile cut(path);
        // Halving the file keeps the header, so the device announces every line and then runs out
        // of data halfway.
        QVERIFY(cut.resize(cut.size() / 2));
        writeSettings([&](QSettings &settings) {
            settings.setValue(QStringLiteral("Manager/DefaultSource"), kPnm2);
            setDeviceOptions(settings, {{QStringLiteral("pnm:1"), QStringLiteral("filename=") + path}});
        });
        Scan();
        QVERIFY(images.isEmpty());
        // In memory mode the failure shows as one error report from the image information request;
        // in the other modes it shows as one capture without an image.
        if (mode == doMemTransfer)  // no image information to be had
            QCOMPARE(reports, QStringList{QStringLiteral("DG_IMAGE/DAT_IMAGEINFO/MSG_GET")});
        else
            QCOMPARE(nilCaptures, 1);
        // Cleared so that cleanup does not count the expected report as a failure.
        reports.clear();
        // The device is back: the next scan works.
        writePnm(path, rgbPicture());
        Scan();
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), rgbPicture()));
    }

    void selectSourceDialog()
    {
        QString seen;
        // SelectSource blocks in the dialog's own event loop; this zero timer fires inside that
        // loop, while the modal dialog is active.
        QTimer::singleShot(0, this, [&seen] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = dialog->windowTitle();
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("SourceList"));
            QVERIFY(list);
            const QList<QListWidgetItem *> found = list->findItems(kTester2, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.front());
            dialog->findChild<QPushButton *>(QStringLiteral("SelectButton"))->click();
        });
        // Picking tester #2 and pressing Select makes SelectSource return success.
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_SUCCESS});
        QCOMPARE(seen, QStringLiteral("Select Source"));
        TW_IDENTITY identity{};
        QCOMPARE(twain->GetSourceIdentity(identity), TW_UINT16{TWRC_SUCCESS});
        QCOMPARE(DUdazOvaza::ProductNameOf(identity), kTester2);
        // The choice is the manager's default from now on.
        QSettings settings(qEnvironmentVariable("ORVANTA_TWAIN_SETTINGS"), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Manager/DefaultSource")).toString(), kTester2);
        Scan();
        QCOMPARE(images.size(), 1);

        QTimer::singleShot(0, this, [] {
            auto *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        });
        // Cancel gives TWRC_CANCEL and leaves the stored default as it was.
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_CANCEL});
        QCOMPARE(settings.value(QStringLiteral("Manager/DefaultSource")).toString(), kTester2);
    }

    void sourceUserInterface_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expectedImages");
        QTest::newRow("scan") << QStringLiteral("ScanButton") << 1;
        QTest::newRow("cancel") << QStringLiteral("CancelButton") << 0;
    }

    void sourceUserInterface()
    {
        QFETCH(QString, button);
        QFETCH(int, expectedImages);
        QVERIFY(rgbPicture().save(scratchPath(QStringLiteral("rgb.png"))));
        qputenv("ORVANTA_FLATBED_IMAGE", scratchPath(QStringLiteral("rgb.png")).toLocal8Bit());
        // With a user interface the source window opens, and the source stays enabled until one of
        // its buttons is pressed.
        twain->Acquire(true);
        QVERIFY(twain->DSEnabled());
        QWidget *window = nullptr;
        // The source window is found among the visible top-level widgets by its object name.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("SourceUserInterface") && widget->isVisible())
                window = widget;
        QVERIFY(window);
        window->findChild<QPushButton *>(button)->click();
        waitUntil([&] { return !twain->DSMOpen(); });
        QCOMPARE(images.size(), expectedImages);
        // Cancel closes the manager without any capture at all, not even one without an image.
        QCOMPARE(nilCaptures, 0);
        if (expectedImages)
            QVERIFY(samePixels(images.front(), rgbPicture()));
    }
};

QTEST_MAIN(ManagerTest)
#include "test_manager.moc"
