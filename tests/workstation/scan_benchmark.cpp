// Times the capture handler on a flatbed scan: from the capture event to the
// last position's result, through the real data source manager, the virtual
// flatbed and the decoder, and compares what was read with the ground truth.
//
// Usage: scan_benchmark [--image SCAN] [--truth CSV] [--runs N]
//   Without --image the flatbed's default picture is scanned (the bundled
//   sample scan); --truth defaults to the sample scan's ground truth.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "window/U_QryScanner.h"
#include "scan/box_geometry.h"
#include "scan/decoder_binding.h"
#include "sample_scan_truth.h"
#include "scan/scan_files.h"
#include "twain/dudazovaza.h"
#include "scan_test_support.h"
#include "workstation_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bound decoder is saved here by main before the timing wrapper replaces it. The two totals
// grow across every run, so main reads them before and after each run and keeps only the
// difference.
QuorvexImage1Function realDecoder = nullptr;
double decoderSeconds = 0;
int decoderCalls = 0;

// Forwards each call to the saved decoder and adds its wall time to decoderSeconds. The time
// covers everything the decoder does inside the call, including opening the file it is handed.
int timedDecoder(const char *path, int size, char *buffer)
{
    const auto start = Clock::now();
    const int result = realDecoder(path, size, buffer);
    decoderSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++decoderCalls;
    return result;
}

// Writing and deleting position files of these sizes, as many as the scan
// wrote, in the same directory: the file side of the per-position cost.
double fileSeconds(const QString &dir, const std::vector<QSize> &sizes)
{
    // The image is rebuilt and filled only when the size changes. The sizes come as 100 of box 1
    // followed by 96 of box 2, so only two images are made, and both are made outside the timed
    // span.
    QImage position;
    double seconds = 0;
    for (const QSize &size : sizes) {
        if (position.size() != size) {
            position = QImage(size, QImage::Format_RGB32);
            position.fill(qRgb(128, 128, 128));
        }
        const auto start = Clock::now();
        // The time-based name is appended directly to dir, so dir must end in a separator for the
        // file to land inside it. Each file is removed before the next name is made.
        const QString path = dir + PositionFileName(QDateTime::currentDateTime());
        WriteBitmapFile(path, position);
        QFile::remove(path);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return seconds;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Keeps a platform the caller chose and otherwise runs offscreen, so the benchmark needs no
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QString image;
    QString truthPath = QStringLiteral(SAMPLE_SCAN_TRUTH);
    int runs = 5;
    const QStringList args = QCoreApplication::arguments();
    // The loop stops one short of the end, so an option is read only when a value follows it. A
    // trailing option and unknown words are ignored. A --runs value below 1, or one that is not a
    // number (toInt gives 0), becomes 1.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--image"))
            image = args[++i];
        else if (args[i] == QLatin1String("--truth"))
            truthPath = args[++i];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
    }

    QTemporaryDir programDir;
    QTemporaryDir managerDir;
    useOnlyTheVirtualFlatbed(managerDir);
    // With no --image the variable is unset rather than left as inherited, so the flatbed scans
    // its default picture.
    if (!image.isEmpty())
        qputenv("ORVANTA_FLATBED_IMAGE", QFileInfo(image).absoluteFilePath().toLocal8Bit());
    else
        qunsetenv("ORVANTA_FLATBED_IMAGE");

    // The shipped settings with the sample scan's template picked.
    QByteArray config = readBytes(shippedFile("Config.ini"));
    // Each replace changes the config only if the shipped text matches exactly. Otherwise that
    // setting stays as shipped.
    config.replace("DefaultTemplateDesc=Rack100-100", "DefaultTemplateDesc=Rack100-96");
    config.replace("ScannerID=CanoScan 9000F", "ScannerID=Virtual Flatbed");
    writeBytes(programDir.filePath(QStringLiteral("Config.ini")), config);

    TFrm_QryScanner window(programDir.path());
    window.show();
    // Read after the window is constructed and then swapped for the wrapper. With no decoder bound
    // there is nothing to time, so the run ends with status 1.
    realDecoder = Decoder().QuorvexImage1;
    if (realDecoder == nullptr) {
        std::fprintf(stderr, "the decoder is not bound\n");
        return 1;
    }
    Decoder().QuorvexImage1 = &timedDecoder;

    // The handler's time, from the capture event to its return.
    DUdazOvaza *twain = window.TwainComponent();
    // The window's own handler is detached and called from the lambda instead, so it still runs
    // once per capture but inside a timed span. The lambda is connected before each run's spy, so
    // it runs first and the spy's wait returns only after the handler has finished.
    QObject::disconnect(twain, &DUdazOvaza::OnCaptrue, &window, &TFrm_QryScanner::OopsTwain1Captrue);
    double handlerSeconds = 0;
    QSize scanSize;
    QObject::connect(
        twain, &DUdazOvaza::OnCaptrue, &window,
        [&](QObject *sender, const QImage *bmp) {
            // Keeps the size of the last capture that carried an image. If none did, scanSize
            // stays empty and main stops at the check after the runs.
            if (bmp)
                scanSize = bmp->size();
            const auto start = Clock::now();
            window.OopsTwain1Captrue(sender, bmp);
            handlerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        },
        Qt::DirectConnection);

    auto *scan = window.findChild<QPushButton *>(QStringLiteral("Btn_ReadAll"));
    std::vector<double> perRun;
    std::vector<double> decodePerRun;
    for (int run = 0; run < runs; ++run) {
        // A new spy for each run waits up to 300 s for the capture event.
        QSignalSpy captured(twain, &DUdazOvaza::OnCaptrue);
        const double before = handlerSeconds;
        const double decodeBefore = decoderSeconds;
        scan->click();
        if (!captured.wait(300000)) {
            std::fprintf(stderr, "no image came\n");
            return 1;
        }
        perRun.push_back(handlerSeconds - before);
        decodePerRun.push_back(decoderSeconds - decodeBefore);
    }
    if (scanSize.isEmpty()) {
        std::fprintf(stderr, "the scan brought no image\n");
        return 1;
    }

    // What was read, against the ground truth.
    const auto truth = readTruth(truthPath);
    // positions counts every grid row. withCode counts truth entries of kind "code", and read
    // counts exact matches among them. readWithoutCode counts exact matches at any other position.
    // Any non-empty text that differs from the truth is counted as wrong, including text where the
    // truth has no entry. Empty cells add only to positions and withCode.
    int positions = 0, withCode = 0, read = 0, wrong = 0, readWithoutCode = 0;
    std::vector<QSize> sizes;
    for (int box = 1; box <= 2; ++box) {
        // Row n - 1 of a box's grid is position n, and column 2 holds the text that was read.
        const auto *grid = window.findChild<QTableWidget *>(box == 1 ? QStringLiteral("SG") : QStringLiteral("SG_Box2"));
        for (int n = 1; n <= grid->rowCount(); ++n) {
            ++positions;
            const QTableWidgetItem *item = grid->item(n - 1, 2);
            const QString text = item ? item->text() : QString();
            const auto found = truth.find({box, n});
            const QString expected = found == truth.end() ? QString() : found->second.text;
            const bool readable = found != truth.end() && found->second.kind == QLatin1String("code");
            withCode += readable;
            if (text.trimmed().isEmpty())
                continue;
            // The comma expression adds 1 to exactly one of the two counters.
            if (text == expected)
                read += readable, readWithoutCode += !readable;
            else
                ++wrong;
        }
    }
    // The position images of the sample template, for the file side.
    for (const auto &[rowsCount, columnsCount, region] :
         {std::tuple{10, 10, BoxRegionOf(scanSize.width(), scanSize.height(), 18, 48, 125, 125)},
          std::tuple{8, 12, BoxRegionOf(scanSize.width(), scanSize.height(), 193, 58, 104, 71)}})
        for (int i = 0; i < rowsCount * columnsCount; ++i)
            sizes.push_back(QSize(CellSize(static_cast<int>(region.Width()), columnsCount),
                                  CellSize(static_cast<int>(region.Height()), rowsCount)));
    // The sizes repeat the template numbers written into the config above, so the replay writes as
    // many files of each size as a scan of that template.
    const double files = fileSeconds(window.ProgramDirectory(), sizes);

    // Taking element size / 2 after sorting gives the middle value; with 5 runs that is the third
    // smallest. runs is at least 1, so neither vector is empty.
    std::sort(perRun.begin(), perRun.end());
    std::sort(decodePerRun.begin(), decodePerRun.end());
    const double median = perRun[perRun.size() / 2];
    const double decodeMedian = decodePerRun[decodePerRun.size() / 2];
    std::printf("scan %d x %d, %d positions, %d runs\n", scanSize.width(), scanSize.height(), positions, runs);
    std::printf("read correctly: %d of %d positions with a readable code (%.1f%%); wrong: %d; "
                "read where the tube's code is unreadable by design: %d; hints %s and %s\n",
                read, withCode, withCode ? 100.0 * read / withCode : 0.0, wrong, readWithoutCode,
                qPrintable(window.findChild<QLabel *>(QStringLiteral("Lbl_Hint"))->text()),
                qPrintable(window.findChild<QLabel *>(QStringLiteral("Lbl_HintBox2"))->text()));
    // Throughput is positions divided by the median, for example 196 positions in 0.98 s gives 200
    // positions/s.
    std::printf("capture to last result, median of %d: %.3f s, %.0f positions/s\n", runs, median,
                positions / median);
    std::printf("  decoder (QuorvexImage1, its file read and half-size retry included): %.3f s (%.0f%%)\n",
                decodeMedian, 100 * decodeMedian / median);
    std::printf("  writing and deleting the %zu position files (replayed): %.3f s (%.0f%%)\n", sizes.size(), files,
                100 * files / median);
    // The decoder and handler medians are taken from separate sorts, and the file time comes from
    // one replay. The printed parts therefore need not come from the same run.
    std::printf("  the rest (cuts, rings, grid, repaint, box image files): %.3f s (%.0f%%)\n",
                median - decodeMedian - files, 100 * (median - decodeMedian - files) / median);
    // The exit status depends only on wrong reads, not on how many readable codes were missed.
    return wrong == 0 ? 0 : 1;
}
