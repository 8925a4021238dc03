// From one scanned image to the results of two boxes, through the real data
// source manager and a stand-in decoder that knows each position by its
// colour: grids, hints, diagrams, rings, files, progress, failure paths, and
// the lock that keeps a second scan out while one is processed.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "fake_scan_bench.h"
#include "ini_file.h"
#include "scan/scan_outcome.h"
#include "settings/captions.h"

namespace {

using fake::kBox1;
using fake::kBox2;

// dataRow is the 1-based position number, and the table row is one less. A missing item reads as
// an empty string, the same as a cleared cell.
QString cell(const QTableWidget *grid, int dataRow, int column)
{
    const QTableWidgetItem *item = grid->item(dataRow - 1, column);
    return item ? item->text() : QString();
}

// Answers other than "B<box>-<position>", the text each must give in its
// cell and whether the position counts as decoded.
const struct Special {
    const char *what;
    int box;
    int position;
    // nullopt means the decoder finds no code at that position.
    std::optional<QByteArray> answer;
    QString text;
    // decoded tells whether the position adds to the decoded count and gets a marked diagram cell.
    bool decoded;
} kSpecial[] = {
    {"blanks only stand in the cell", 1, 7, QByteArray("   "), QStringLiteral("   "), false},
    {"a NUL inside reads as U+FFFD, the rest is kept", 1, 13, QByteArray("AB\0CD", 5), QStringLiteral("AB\uFFFDCD"), true},
    {"a message of one NUL is a code", 1, 50, QByteArray("\0", 1), QStringLiteral("\uFFFD"), true},
    {"a long message is cut to 1023 bytes", 1, 21, QByteArray(2000, 'X'), QString(1023, QLatin1Char('X')), true},
    {"no code leaves the cell empty", 1, 42, std::nullopt, QString(), false},
    {"U+FFFE cannot be stored", 1, 60, QByteArray("A\xEF\xBF\xBE" "B"), QStringLiteral("A\uFFFDB"), true},
    {"tab and line breaks are kept", 1, 61, QByteArray("A\tB\r\nC"), QStringLiteral("A\tB\r\nC"), true},
    {"bytes that are no UTF-8", 1, 99, QByteArray("\xb5l"), QString::fromLatin1("\xb5l"), true},
    {"box 2, no code", 2, 1, std::nullopt, QString(), false},
    {"box 2, last position: a control character", 2, 96, QByteArray("\x1d"), QStringLiteral("\uFFFD"), true},
};

QString expectedText(int box, int position)
{
    for (const Special &special : kSpecial)
        if (special.box == box && special.position == position)
            return special.text;
    return QStringLiteral("B%1-%2").arg(box).arg(position);
}

// Positions not in the table are expected to decode.
bool expectedDecoded(int box, int position)
{
    for (const Special &special : kSpecial)
        if (special.box == box && special.position == position)
            return special.decoded;
    return true;
}

// Pure blue and pure red pixels inside a cell, away from its edges where the
// neighbours' rings may reach.
std::pair<int, int> ringPixels(const QImage &picture, const QRect &cell)
{
    // Counts only exact pure-blue and pure-red pixels, so scanned colours never add to either
    // count.
    int blue = 0;
    int red = 0;
    for (int y = cell.top() + 3; y <= cell.bottom() - 3; ++y)
        for (int x = cell.left() + 3; x <= cell.right() - 3; ++x) {
            // Cells can reach past the picture, for example when the strips end beyond it, so
            // those pixels are skipped.
            if (x >= picture.width() || y >= picture.height())
                continue;
            const QRgb p = picture.pixel(x, y);
            blue += p == qRgb(0, 0, 255);
            red += p == qRgb(255, 0, 0);
        }
    return {blue, red};
}

// Diagram cell names are position numbers as text, and they are collected in cell order.
QStringList markedNames(const TRkBoxCDB *diagram)
{
    QStringList names;
    for (int i = 0; i < diagram->CellCount(); ++i)
        if (diagram->Cell(i).Marked)
            names << diagram->Cell(i).Name;
    return names;
}

}  // namespace

// Several slots only read the shared bench that initTestCase scans once. Slots that change the
// template or the decoder build their own FakeBench.
class TestScanProcessing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void positionTexts_data();
    void positionTexts();
    void gridsHintsAndDiagrams();
    void positionFilesAndBuffer();
    void ringsOnTheBoxImages();
    void scannedImageAndBoxImagesShown();
    void progressRunsFromZeroEveryTime();
    void previewKeepsTheDiagrams_data();
    void previewKeepsTheDiagrams();
    void oneBoxScanLeavesTheSecondGridReset();
    void withoutDecoderTheScanFailsAndSaysWhy();
    void failureStopsTheHandler_data();
    void failureStopsTheHandler();
    void failureInTheChineseFace();
    void captureWithoutImageChangesNothing();
    void captureBeforeAnyScanButtonIsIgnored();
    void regionPastTheScanIsWhite();
    void secondScanIsLockedOutDuringACapture();
    void lockIsLiftedWhateverTheOutcome_data();
    void lockIsLiftedWhateverTheOutcome();

private:
    std::unique_ptr<FakeBench> shared;  // one scan with every kind of answer
};

// The special answers must be installed before the scan; they are keyed by (box, position).
void TestScanProcessing::initTestCase()
{
    shared = std::make_unique<FakeBench>();
    fake::State &s = fake::state();
    for (const Special &special : kSpecial)
        s.answers[{special.box, special.position}] = special.answer;
    QVERIFY(shared->scan());
    QVERIFY(shared->window->LastScan().Succeeded());
}

void TestScanProcessing::cleanupTestCase()
{
    shared.reset();
}

void TestScanProcessing::positionTexts_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("position 1 of box 1") << 1 << 1 << QStringLiteral("B1-1");
    QTest::newRow("the top-left cell is position 10") << 1 << 10 << QStringLiteral("B1-10");
    QTest::newRow("position 100") << 1 << 100 << QStringLiteral("B1-100");
    QTest::newRow("box 2, position 12 is its top-left cell") << 2 << 12 << QStringLiteral("B2-12");
    // Each special answer becomes its own row, named by its what text.
    for (const Special &special : kSpecial)
        QTest::newRow(special.what) << special.box << special.position << special.text;
}

void TestScanProcessing::positionTexts()
{
    QFETCH(int, box);
    QFETCH(int, position);
    QFETCH(QString, text);
    const auto *grid = shared->get<QTableWidget>(box == 1 ? "SG" : "SG_Box2");
    // Columns 0 and 1 both hold the position number, and column 2 holds the read text.
    QCOMPARE(cell(grid, position, 0), QString::number(position));
    QCOMPARE(cell(grid, position, 1), QString::number(position));
    QCOMPARE(cell(grid, position, 2), text);
}

// A hint reads decoded/failed: box 1 has 100 positions with 7 and 42 failed, giving 98/2; box 2
// has 96 with only 1 failed, giving 95/1. RSP_Hint shows box 1's figures.
void TestScanProcessing::gridsHintsAndDiagrams()
{
    const auto *grid1 = shared->get<QTableWidget>("SG");
    const auto *grid2 = shared->get<QTableWidget>("SG_Box2");
    QCOMPARE(grid1->rowCount(), 100);
    QCOMPARE(grid2->rowCount(), 96);
    for (int n = 1; n <= 100; ++n)
        QCOMPARE(cell(grid1, n, 2), expectedText(1, n));
    for (int n = 1; n <= 96; ++n)
        QCOMPARE(cell(grid2, n, 2), expectedText(2, n));
    // Failed: blanks only (7), no code (42) / no code (1). A code holding
    // NULs or control characters is a code (13, 50, 96).
    QCOMPARE(shared->get<QLabel>("Lbl_Hint")->text(), QStringLiteral("98/2"));
    QCOMPARE(shared->get<QLabel>("Lbl_HintBox2")->text(), QStringLiteral("95/1"));
    const ScanOutcome &outcome = shared->window->LastScan();
    QCOMPARE(int(outcome.Boxes.size()), 2);
    QCOMPARE(outcome.Boxes[0].Decoded, 98);
    QCOMPARE(outcome.Boxes[0].Failed, 2);
    QCOMPARE(outcome.Boxes[1].Decoded, 95);
    QCOMPARE(outcome.Boxes[1].Failed, 1);
    QCOMPARE(shared->get<QLabel>("RSP_Hint")->text(), QStringLiteral("98/2"));

    const auto *diagram1 = shared->get<TRkBoxCDB>("RkBoxCDB");
    const auto *diagram2 = shared->get<TRkBoxCDB>("RkBoxCDB_Box2");
    // Box 1 is 10 x 10 and box 2 is 8 rows by 12 columns.
    QCOMPARE(diagram1->Rows(), 10);
    QCOMPARE(diagram1->Cols(), 10);
    QCOMPARE(diagram2->Rows(), 8);
    QCOMPARE(diagram2->Cols(), 12);
    QCOMPARE(diagram1->DrawLocation(), 1);
    QCOMPARE(diagram1->CodeStyle(), 1);
    QStringList decoded1;
    for (int n = 1; n <= 100; ++n)
        if (expectedDecoded(1, n))
            decoded1 << QString::number(n);
    // A diagram cell is marked exactly when its position decoded.
    QCOMPARE(markedNames(diagram1), decoded1);
    QStringList decoded2;
    // In box 2 only position 1 fails, so 2 through 96 are marked.
    for (int n = 2; n <= 96; ++n)
        decoded2 << QString::number(n);
    QCOMPARE(markedNames(diagram2), decoded2);
}

void TestScanProcessing::positionFilesAndBuffer()
{
    const fake::State &s = fake::state();
    QCOMPARE(s.problems, QStringList());
    // 196 = 100 positions of box 1 + 96 of box 2, each decoded once.
    QCOMPARE(int(s.calls.size()), 196);
    // Row by row, each row from the right-hand side: the positions in order.
    for (size_t i = 0; i < s.calls.size(); ++i) {
        const bool first = i < 100;
        QCOMPARE(s.calls[i].box, first ? 1 : 2);
        QCOMPARE(s.calls[i].position, int(first ? i + 1 : i - 99));
        // Box 2 cells are 1040 / 12 = 86.7, rounded to 87, by 710 / 8 = 88.75, rounded to 89.
        QCOMPARE(s.calls[i].size, first ? QSize(125, 125) : QSize(87, 89));
    }
    QCOMPARE(shared->leftoverFiles(), QStringList());
    // One private folder for the capture, gone with the files in it.
    QCOMPARE(s.folders.size(), 1);
    QVERIFY(!QFileInfo::exists(*s.folders.begin()));
}

// Position n sits at row (n - 1) / cols and column (n - 1) % cols, with x = (cols - 1 - column) x
// cell, because column 0 is the rightmost. A decoded position must show a blue ring with no red,
// and a failed one the reverse.
void TestScanProcessing::ringsOnTheBoxImages()
{
    const QImage box1 = shared->get<TImage>("Img_Square")->Picture();
    const QImage box2 = shared->get<TImage>("Img_Rectangle")->Picture();
    QCOMPARE(box1.size(), QSize(1250, 1250));
    QCOMPARE(box2.size(), QSize(1040, 710));
    for (int n = 1; n <= 100; ++n) {
        const int row = (n - 1) / 10;
        const int column = (n - 1) % 10;
        const auto [blue, red] = ringPixels(box1, QRect((9 - column) * 125, row * 125, 125, 125));
        const bool decoded = expectedDecoded(1, n);
        QVERIFY2(decoded ? blue > 50 && red == 0 : red > 50 && blue == 0, qPrintable(QString::number(n)));
    }
    // Box 2 is sampled at the ends of its first, second and last rows.
    for (int n : {1, 2, 12, 13, 95, 96}) {
        const int row = (n - 1) / 12;
        const int column = (n - 1) % 12;
        const auto [blue, red] = ringPixels(box2, QRect((11 - column) * 87, row * 89, 87, 89));
        const bool decoded = expectedDecoded(2, n);
        QVERIFY2(decoded ? blue > 50 && red == 0 : red > 50 && blue == 0, qPrintable(QString::number(n)));
    }
    // Between the rings the cells keep the scanned colours.
    QCOMPARE(box1.pixel(9 * 125 + 62, 62), fake::cellColour(kBox1, 9, 0));
}

void TestScanProcessing::scannedImageAndBoxImagesShown()
{
    const auto *scanner = shared->get<TImage>("Img_Scanner");
    QCOMPARE(scanner->Picture().size(), QSize(2160, 2970));
    // Fitted into (728 - 10) x (535 - 10) with offsets 1 and 2: 2970 / 525
    // decides, 2160 / (2970 / 525) = 381.8.
    QVERIFY(scanner->Stretch());
    // 2160 x 525 / 2970 = 381.8 gives a width of 382, and (718 - 382) / 2 = 168 centres it after
    // the x offset of 1.
    QCOMPARE(scanner->geometry(), QRect(1 + 168, 2, 382, 525));
    for (const char *name : {"Img_Square", "Img_Rectangle"}) {
        const auto *image = shared->get<TImage>(name);
        QVERIFY(image->Stretch());
        // Box images are stretched over their parent's whole contents rect.
        QCOMPARE(image->geometry(), image->parentWidget()->contentsRect());
    }
}

void TestScanProcessing::progressRunsFromZeroEveryTime()
{
    FakeBench bench;
    auto *bar = bench.get<QProgressBar>("PBar");
    auto *previewBar = bench.get<QProgressBar>("PBar_Preview");
    QList<int> values;
    QList<int> maxima;
    QList<bool> shown;
    // Each change of the results bar is recorded with the bar's maximum and visibility at that
    // moment.
    connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        values << value;
        maxima << bar->maximum();
        shown << bar->isVisible();
    });
    QSignalSpy previewValues(previewBar, &QProgressBar::valueChanged);
    QVERIFY(bench.scan());
    QVERIFY(bench.scan());
    // Only the very first box leaves out 0. Every later box, and the whole second scan, visibly
    // restarts at 0 before counting up to its box's position count.
    QList<int> run;
    for (int scan = 0; scan < 2; ++scan)
        for (int total : {100, 96})
            for (int value = scan == 0 && total == 100 ? 1 : 0; value <= total; ++value)
                run << value;
    QCOMPARE(values, run);
    QCOMPARE(maxima.first(), 100);
    QCOMPARE(maxima.last(), 96);
    // The bar is visible at every step, hidden after the scan, and the preview bar never moves.
    QVERIFY(!shown.contains(false));
    QVERIFY(bar->isHidden());
    QCOMPARE(previewValues.count(), 0);
}

void TestScanProcessing::previewKeepsTheDiagrams_data()
{
    QTest::addColumn<int>("boxes");
    QTest::newRow("two boxes") << 2;
    QTest::newRow("one box") << 1;
}

void TestScanProcessing::previewKeepsTheDiagrams()
{
    QFETCH(int, boxes);
    FakeBench bench;
    QVERIFY(bench.scan());
    const QStringList marked1 = markedNames(bench.get<TRkBoxCDB>("RkBoxCDB"));
    const QStringList marked2 = markedNames(bench.get<TRkBoxCDB>("RkBoxCDB_Box2"));
    // A fresh bench decodes every position, so all 100 cells of box 1 are marked.
    QCOMPARE(marked1.size(), 100);

    // The operator tests the template on the configuration page; now
    // nothing reads.
    auto *pages = bench.get<QTabWidget>("PC");
    pages->setCurrentWidget(bench.get<QWidget>("TS_ScannerConfig"));
    if (boxes == 1)
        useOneBox(bench);
    // Up to 100 covers box 2's 96 positions as well, so the preview reads nothing anywhere.
    for (int n = 1; n <= 100; ++n) {
        fake::state().answers[{1, n}] = std::nullopt;
        fake::state().answers[{2, n}] = std::nullopt;
    }
    QSignalSpy previewBar(bench.get<QProgressBar>("PBar_Preview"), &QProgressBar::valueChanged);
    QSignalSpy resultsBar(bench.get<QProgressBar>("PBar"), &QProgressBar::valueChanged);
    QVERIFY(bench.preview());

    const auto *grid1 = bench.get<QTableWidget>("SG");
    const auto *grid2 = bench.get<QTableWidget>("SG_Box2");
    QCOMPARE(grid1->rowCount(), 100);
    QCOMPARE(cell(grid1, 1, 2), QString());
    QCOMPARE(grid1->horizontalHeaderItem(2)->text(), QStringLiteral("Barcode"));
    QCOMPARE(bench.get<QLabel>("Lbl_Hint")->text(), QStringLiteral("0/100"));
    // The preview clears the grids (0/100) but leaves the diagrams marked as the earlier scan left
    // them.
    QCOMPARE(markedNames(bench.get<TRkBoxCDB>("RkBoxCDB")), marked1);
    QCOMPARE(markedNames(bench.get<TRkBoxCDB>("RkBoxCDB_Box2")), marked2);
    QVERIFY(previewBar.count() > 0);
    // Preview progress goes to the preview bar only.
    QCOMPARE(resultsBar.count(), 0);
    if (boxes == 1) {
        // The second grid is not touched: it keeps the scan's results.
        QCOMPARE(grid2->rowCount(), 96);
        QCOMPARE(cell(grid2, 5, 2), QStringLiteral("B2-5"));
        QCOMPARE(bench.get<QLabel>("Lbl_HintBox2")->text(), QStringLiteral("96/0"));
    } else {
        QCOMPARE(cell(grid2, 5, 2), QString());
        QCOMPARE(bench.get<QLabel>("Lbl_HintBox2")->text(), QStringLiteral("0/96"));
    }
    // The full-image page keeps its old picture, the scan's.
    QCOMPARE(bench.get<TImage>("Img_Scanner")->Picture().size(), QSize(2160, 2970));
}

void TestScanProcessing::oneBoxScanLeavesTheSecondGridReset()
{
    FakeBench bench;
    QVERIFY(bench.scan());
    useOneBox(bench);
    // The second scan uses one box: 100 more decoder calls, and grid 2 is reset to a single empty
    // row for position 1 under the Barcode header.
    QVERIFY(bench.scan());
    const auto *grid2 = bench.get<QTableWidget>("SG_Box2");
    QCOMPARE(grid2->rowCount(), 1);
    QCOMPARE(cell(grid2, 1, 0), QStringLiteral("1"));
    QCOMPARE(cell(grid2, 1, 2), QString());
    QCOMPARE(grid2->horizontalHeaderItem(2)->text(), QStringLiteral("Barcode"));
    QCOMPARE(bench.get<QTableWidget>("SG")->rowCount(), 100);
    QCOMPARE(int(fake::state().calls.size()), 196 + 100);
}

void TestScanProcessing::withoutDecoderTheScanFailsAndSaysWhy()
{
    FakeBench bench;
    // With no decoder function the scan must stop before any call. The pointer is restored right
    // after the scan, so a failing check below does not leave later tests without a decoder.
    Decoder().QuorvexImage1 = nullptr;
    MessageCatcher message;
    message.arm();
    QVERIFY(bench.scan());
    Decoder().QuorvexImage1 = &fake::QuorvexImage1;
    QVERIFY(message.seen);
    QCOMPARE(message.icon, QMessageBox::Warning);
    QVERIFY2(message.text.contains(QStringLiteral("decoder library could not be loaded")), qPrintable(message.text));
    QCOMPARE(bench.window->LastScan().Failure, ScanFailure::NoDecoder);
    // Both grids are reset to one empty row, with no hint, no marks, a hidden bar, no decoder
    // calls and no files left.
    for (const char *name : {"SG", "SG_Box2"}) {
        const auto *grid = bench.get<QTableWidget>(name);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(cell(grid, 1, 2), QString());
    }
    QCOMPARE(bench.get<QLabel>("Lbl_Hint")->text(), QString());
    QCOMPARE(markedNames(bench.get<TRkBoxCDB>("RkBoxCDB")), QStringList());
    QVERIFY(bench.get<QProgressBar>("PBar")->isHidden());
    QCOMPARE(int(fake::state().calls.size()), 0);
    QCOMPARE(bench.leftoverFiles(), QStringList());
}

void TestScanProcessing::failureStopsTheHandler_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("failure");    // ScanFailure
    QTest::addColumn<int>("failedBox");
    QTest::addColumn<QString>("message");  // part of the English message
    QTest::addColumn<int>("decoderCalls");
    // The failure kind is stored as an int column and compared through int(outcome.Failure).
    const auto values = int(ScanFailure::TemplateValues);
    const auto grid = int(ScanFailure::GridSize);
    const auto outside = int(ScanFailure::BoxOutsideScan);
    const auto size = int(ScanFailure::BoxTooLarge);
    QTest::newRow("Box 1 top is no number") << "Edt_Top" << "" << values << 1 << "box 1: the template's values" << 0;
    QTest::newRow("Box 1 columns are no number") << "Edt_Column" << "1x" << values << 1 << "box 1: the template's values" << 0;
    QTest::newRow("Box 1 has no rows") << "Edt_Row" << "0" << grid << 1 << "box 1: rows and columns" << 0;
    QTest::newRow("Box 1 negative rows") << "Edt_Row" << "-1" << grid << 1 << "box 1: rows and columns" << 0;
    QTest::newRow("Box 1 has no columns") << "Edt_Column" << "0" << grid << 1 << "box 1: rows and columns" << 0;
    // 70000 rows is a valid number but exceeds the 65536-position cap, so it is a grid failure.
    QTest::newRow("Box 1 more positions than a box can have") << "Edt_Row" << "70000" << grid << 1 << "at most 65536 positions" << 0;
    // 99999999999 does not fit an int, so it fails as a template value rather than as a grid size.
    QTest::newRow("Box 1 rows beyond any integer") << "Edt_Row" << "99999999999" << values << 1 << "box 1: the template's values" << 0;
    QTest::newRow("Box 1 region of no width") << "Edt_Width" << "0" << size << 1 << "box 1: the template's box does not fit" << 0;
    QTest::newRow("Box 1 region too large") << "Edt_Height" << "2000000" << size << 1 << "box 1: the template's box does not fit" << 0;
    // 5000 columns over the box's pixel width gives cells under one pixel wide.
    QTest::newRow("Box 1 cells of no width") << "Edt_Column" << "5000" << int(ScanFailure::PositionsTooSmall) << 1 << "smaller than a pixel" << 0;
    QTest::newRow("Box 1 right of the scan") << "Edt_Left" << "300" << outside << 1 << "box 1 lies outside the scanned image" << 0;
    QTest::newRow("Box 1 above the scan") << "Edt_Top" << "-200" << outside << 1 << "box 1 lies outside the scanned image" << 0;
    // At 200 mm the box still touches the 216 mm bed, but whole columns lie past it.
    QTest::newRow("Box 1 with whole columns past the scan") << "Edt_Left" << "200" << outside << 1 << "box 1 lies outside" << 0;
    // A box 2 failure comes after box 1's 100 decoder calls.
    QTest::newRow("Box 2 left is no number") << "Edt_LeftBox2" << "-" << values << 2 << "box 2: the template's values" << 100;
    QTest::newRow("Box 2 below the scan") << "Edt_TopBox2" << "300" << outside << 2 << "box 2 lies outside" << 100;
}

void TestScanProcessing::failureStopsTheHandler()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, failure);
    QFETCH(int, failedBox);
    QFETCH(QString, message);
    QFETCH(int, decoderCalls);
    FakeBench bench;
    // Preset so that the check below can show the status pane is left untouched on failure.
    bench.get<QLabel>("RSP_Hint")->setText(QStringLiteral("before"));
    bench.setField(field.toLatin1().constData(), value);
    MessageCatcher shown;
    shown.arm();
    QVERIFY(bench.scan());
    // The operator is told why, in the window's face.
    QVERIFY(shown.seen);
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
    const ScanOutcome &outcome = bench.window->LastScan();
    QCOMPARE(int(outcome.Failure), failure);
    QCOMPARE(outcome.Box, failedBox);
    // Boxes holds only the boxes finished before the failing one: none for box 1, one for box 2.
    QCOMPARE(int(outcome.Boxes.size()), failedBox - 1);
    // The message shown is exactly the built-in caption for this outcome, not merely text
    // containing the fragment.
    QCOMPARE(shown.text, Captions::BuiltIn(false).ScanFailed(outcome));
    // The failed box has no results; box 1 before a failed box 2 keeps its own.
    QCOMPARE(bench.get<QTableWidget>("SG")->rowCount(), failedBox == 2 ? 100 : 1);
    QCOMPARE(bench.get<QLabel>("Lbl_Hint")->text(), failedBox == 2 ? QStringLiteral("100/0") : QString());
    QCOMPARE(bench.get<QTableWidget>("SG_Box2")->rowCount(), 1);
    QCOMPARE(bench.get<QLabel>("Lbl_HintBox2")->text(), QString());
    // The status pane is set only when the handler comes to its end.
    QCOMPARE(bench.get<QLabel>("RSP_Hint")->text(), QStringLiteral("before"));
    QCOMPARE(int(fake::state().calls.size()), decoderCalls);
    QCOMPARE(fake::state().problems, QStringList());
    QVERIFY(bench.get<QProgressBar>("PBar")->isHidden());
    QCOMPARE(bench.leftoverFiles(), QStringList());
    // The scanned image is on show whatever happened to the boxes.
    QCOMPARE(bench.get<TImage>("Img_Scanner")->Picture().size(), QSize(2160, 2970));
}

// Language is written to Config.ini, and then the window is rebuilt so it reads the setting. The
// new window needs the synthetic template applied again.
void TestScanProcessing::failureInTheChineseFace()
{
    FakeBench bench;
    IniFile(bench.programDir.filePath(QStringLiteral("Config.ini")))
        .WriteString(QStringLiteral("BasicConfig"), QStringLiteral("Language"), QStringLiteral("Chinese"));
    bench.window = std::make_unique<TFrm_QryScanner>(bench.programDir.path());
    bench.window->show();
    useSyntheticTemplate(bench);
    bench.setField("Edt_LeftBox2", QStringLiteral("300"));
    MessageCatcher shown;
    shown.arm();
    QVERIFY(bench.scan());
    QVERIFY(shown.seen);
    QCOMPARE(shown.text, QStringLiteral("盒2超出扫描图像范围，请检查模板"));
}

// The second transfer brings no image. The grid reset done by SCAN stays, while the hint, the
// picture and the decoder call count keep the first scan's values.
void TestScanProcessing::captureWithoutImageChangesNothing()
{
    FakeBench bench;
    QVERIFY(bench.scan());
    bench.emptyGlass();
    QVERIFY(bench.scan());
    // SCAN reset the grids before the acquisition; the failed transfer
    // changed nothing after it.
    QCOMPARE(bench.get<QTableWidget>("SG")->rowCount(), 1);
    QCOMPARE(bench.get<QLabel>("Lbl_Hint")->text(), QStringLiteral("100/0"));
    QCOMPARE(bench.get<TImage>("Img_Scanner")->Picture().size(), QSize(2160, 2970));
    QCOMPARE(int(fake::state().calls.size()), 196);
}

// Before any scan button, ScanMode is empty, and a capture arriving then is dropped without
// showing or decoding it.
void TestScanProcessing::captureBeforeAnyScanButtonIsIgnored()
{
    FakeBench bench;
    QCOMPARE(bench.window->ScanMode(), QString());
    const QImage scan = fake::syntheticScan();
    bench.window->OopsTwain1Captrue(nullptr, &scan);
    QVERIFY(bench.get<TImage>("Img_Scanner")->Picture().isNull());
    QCOMPARE(bench.get<QTableWidget>("SG")->rowCount(), 1);
    QCOMPARE(int(fake::state().calls.size()), 0);
}

void TestScanProcessing::regionPastTheScanIsWhite()
{
    // With one box, only box 1's 100 positions take part.
    FakeBench bench;
    useOneBox(bench);
    // Box 1 from 95 mm to 220 mm across a 216 mm bed: over the edge by less
    // than a position, so every position still has pixels of the scan.
    bench.setField("Edt_Left", QStringLiteral("95"));
    QVERIFY(bench.scan());
    QVERIFY(bench.window->LastScan().Succeeded());
    const QImage box = bench.get<TImage>("Img_Square")->Picture();
    QCOMPARE(box.size(), QSize(1250, 1250));
    // Box x 1200 is scan x 950 + 1200 = 2150, inside the 2160 px scan; box x 1240 is scan x 2190,
    // past it and white. 40 px past is less than one 125 px cell.
    QCOMPARE(box.pixel(1200, 600), fake::kGlass);
    QCOMPARE(box.pixel(1240, 600), qRgb(255, 255, 255));
    const ScanOutcome &outcome = bench.window->LastScan();
    QCOMPARE(int(outcome.Boxes.size()), 1);
    QCOMPARE(outcome.Boxes[0].Decoded + outcome.Boxes[0].Failed, 100);
}

// At box 1 position 5 the hook queues a zero-delay timer, which runs while the window handles
// events during decoding. It records any locked control left enabled, then tries a click, both
// scan slots and a second capture of another image.
void TestScanProcessing::secondScanIsLockedOutDuringACapture()
{
    FakeBench bench;
    const QStringList locked = {"Btn_ReadAll", "Btn_ScanAndPreview", "Cmb_TemplateList", "BtnSaveTemplate",
                                "BtnDeleteTemplate", "Btn_SaveDefaultTemp", "Cmb_BoxCount", "Edt_Top",
                                "Edt_Column", "Edt_RowBox2", "Edt_RadialBox2"};
    QStringList enabledDuring;
    bool interfered = false;
    const QImage other(2160, 2970, QImage::Format_RGB32);
    fake::state().onCall = [&](const fake::Call &call) {
        if (call.box != 1 || call.position != 5)
            return;
        // Runs between two positions, while the window handles its messages.
        QTimer::singleShot(0, bench.window.get(), [&]() {
            for (const QString &name : locked)
                if (bench.window->findChild<QWidget *>(name)->isEnabled())
                    enabledDuring << name;
            QTest::mouseClick(bench.get<QPushButton>("Btn_ReadAll"), Qt::LeftButton);
            bench.window->Btn_ReadAllClick();
            bench.window->Btn_ScanAndPreviewClick();
            bench.window->OopsTwain1Captrue(nullptr, &other);
            interfered = true;
        });
    };
    QVERIFY(bench.scan());
    QVERIFY(interfered);
    QCOMPARE(enabledDuring, QStringList());
    // One scan, whole and in order: the nested attempts did nothing.
    QCOMPARE(int(fake::state().calls.size()), 196);
    QCOMPARE(fake::state().problems, QStringList());
    const auto *grid = bench.get<QTableWidget>("SG");
    QCOMPARE(grid->rowCount(), 100);
    for (int n = 1; n <= 100; ++n)
        QCOMPARE(cell(grid, n, 2), QStringLiteral("B1-%1").arg(n));
    QCOMPARE(bench.window->ScanMode(), QStringLiteral("1"));
    QCOMPARE(bench.get<TImage>("Img_Scanner")->Picture().pixel(500, 200), fake::cellColour(kBox1, 0, 0));
    QVERIFY(!bench.window->Capturing());
    // Every locked control is enabled again once the capture ends.
    for (const QString &name : locked)
        QVERIFY2(bench.window->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    // And the next scan goes ahead.
    QVERIFY(bench.scan());
    // The lock does not outlive the capture: a further scan makes its own 196 calls.
    QCOMPARE(int(fake::state().calls.size()), 2 * 196);
}

void TestScanProcessing::lockIsLiftedWhateverTheOutcome_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("decoder");
    // Each row ends the scan a different way: whole, at a bad field, at a bad region, or for lack
    // of a decoder.
    QTest::newRow("whole scan") << QString() << QString() << true;
    QTest::newRow("stopped at a field") << "Edt_RowBox2" << "?" << true;
    QTest::newRow("stopped at the region") << "Edt_Width" << "0" << true;
    QTest::newRow("no decoder") << QString() << QString() << false;
}

void TestScanProcessing::lockIsLiftedWhateverTheOutcome()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, decoder);
    FakeBench bench;
    if (!field.isEmpty())
        bench.setField(field.toLatin1().constData(), value);
    if (!decoder)
        Decoder().QuorvexImage1 = nullptr;
    // A control that was disabled before stays so.
    bench.get<QWidget>("BtnDeleteTemplate")->setEnabled(false);
    // Every stop is told in a message box, answered here.
    const bool fails = !field.isEmpty() || !decoder;
    MessageCatcher failure;
    if (fails)
        failure.arm();
    QVERIFY(bench.scan());
    QCOMPARE(failure.seen, fails);
    // The decoder is restored before the checks, so a failing check leaves later rows with a
    // decoder.
    Decoder().QuorvexImage1 = &fake::QuorvexImage1;
    QVERIFY(!bench.window->Capturing());
    for (const char *name : {"Btn_ReadAll", "Btn_ScanAndPreview", "Cmb_TemplateList", "Cmb_BoxCount",
                             "Btn_SaveDefaultTemp", "BtnSaveTemplate", "Edt_Width", "Edt_RowBox2"})
        QVERIFY2(bench.get<QWidget>(name)->isEnabled(), name);
    QVERIFY(!bench.get<QWidget>("BtnDeleteTemplate")->isEnabled());
}

// QTEST_MAIN runs the slots in declaration order. initTestCase's shared scan is therefore ready
// for the slots that read it.
QTEST_MAIN(TestScanProcessing)
#include "test_scan_processing.moc"
