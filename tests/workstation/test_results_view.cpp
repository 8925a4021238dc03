// The results view: fitting pictures, diagram to grid, the status pane, the
// image page's two views, saving the picture, opening the box preview.
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

#include <sys/stat.h>

#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "export/U_BoxPreview.h"
#include "fake_scan_bench.h"
#include "fit_image.h"
#include "picture_save.h"

namespace {

using ScannedBench = FakeBench;

// Aims at the centre of the cell's rectangle, with integer division rounding down: Left 10 and
// Right 31 give x = 20. The click therefore lands inside the cell for any cell wider than one
// pixel.
void clickCell(TRkBoxCDB *diagram, int index)
{
    const TInnerBoxCell &cell = diagram->Cell(index);
    QTest::mouseClick(diagram, Qt::LeftButton, {}, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
}

// Reads width and height from a BMP header only when it is a 24-bit bitmap: at least 54 bytes (the
// 14-byte file header plus the 40-byte info header), the "BM" signature, and a bit count of 24 at
// offset 28. The width and height are little-endian 32-bit values at offsets 18 and 22. Any other
// file gives an empty QSize, so a comparison against a real size fails.
QSize bitmapSize(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    if (bytes.size() < 54 || !bytes.startsWith("BM") || quint8(bytes[28]) != 24)
        return QSize();
    return QSize(int(fake::le32(bytes, 18)), int(fake::le32(bytes, 22)));
}

}  // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies rows that QFETCH reads in
// the slot of the same name without the suffix.
class TestResultsView : public QObject {
    Q_OBJECT

private slots:
    // FitImage places the picture in the area with its origin moved to (1, 2). Wide case: 701/1400
    // is below 507/1000, so width rules; the height is 1000*701/1400 = 500.7, which becomes 501,
    // and the spare (507-501)/2 = 3 goes on top. Tall case: the width is 1000*507/1400 = 362.1,
    // which becomes 362, and the spare 339/2 = 169.5 rounds to 170. Small case: the spares are
    // 101/2 = 50.5, giving 51, and 107/2 = 53.5, giving 54. Stretched is set only when the picture
    // exceeds the area; a zero area counts as exceeded.
    void fitImage_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("stretched");
        QTest::newRow("wide picture scaled by its width")
            << QSize(1400, 1000) << QSize(701, 507) << QRect(1, 2 + 3, 701, 501) << true;
        QTest::newRow("small picture kept and centred, halves away from zero")
            << QSize(600, 400) << QSize(701, 507) << QRect(1 + 51, 2 + 54, 600, 400) << false;
        QTest::newRow("tall picture scaled by its height")
            << QSize(1000, 1400) << QSize(701, 507) << QRect(1 + 170, 2, 362, 507) << true;
        QTest::newRow("exactly the area") << QSize(701, 507) << QSize(701, 507) << QRect(1, 2, 701, 507) << false;
        QTest::newRow("the scan in the image page")
            << QSize(2160, 2970) << QSize(718, 525) << QRect(1 + 168, 2, 382, 525) << true;
        QTest::newRow("an area of no size") << QSize(10, 10) << QSize(0, 0) << QRect(1, 2, 0, 0) << true;
    }
    // A flat grey RGB32 picture of the row's size is enough, because only the geometry and the
    // Stretch flag are checked.
    void fitImage()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(QRect, placed);
        QFETCH(bool, stretched);
        TImage image;
        QImage pixels(picture, QImage::Format_RGB32);
        pixels.fill(Qt::gray);
        image.setPicture(pixels);
        FitImage(&image, area.width(), area.height(), 1, 2);
        QCOMPARE(image.geometry(), placed);
        QCOMPARE(image.Stretch(), stretched);
    }

    // The cell index is zero-based and the position is one more. Position 100 is the grid's last
    // row, which cannot scroll to the top, so it only has to be visible.
    void diagramSelectsTheGridRow_data()
    {
        QTest::addColumn<QString>("diagram");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("atTop");
        QTest::newRow("box 1, position 37") << "RkBoxCDB" << "SG" << 36 << 37 << true;
        QTest::newRow("box 1, position 100: as far as the grid scrolls") << "RkBoxCDB" << "SG" << 99 << 100 << false;
        QTest::newRow("box 2, position 13") << "RkBoxCDB_Box2" << "SG_Box2" << 12 << 13 << true;
    }
    // The diagram's tab is made current before the click so the click lands on a shown widget. The
    // grid row is position - 1, and column 1 holds the position number.
    void diagramSelectsTheGridRow()
    {
        QFETCH(QString, diagram);
        QFETCH(QString, grid);
        QFETCH(int, cell);
        QFETCH(int, position);
        QFETCH(bool, atTop);
        ScannedBench bench;
        QVERIFY(bench.scan());
        auto *box = bench.get<TRkBoxCDB>(diagram.toLatin1().constData());
        auto *table = bench.get<QTableWidget>(grid.toLatin1().constData());
        bench.get<QTabWidget>("RPC_ShowBox")->setCurrentWidget(box->parentWidget());
        clickCell(box, cell);
        QCOMPARE(box->ActiveLocation(), QString::number(position));
        QCOMPARE(table->currentRow(), position - 1);
        QCOMPARE(table->item(table->currentRow(), 1)->text(), QString::number(position));
        // The row is scrolled to the top, or into view at the end of the grid.
        if (atTop)
            QCOMPARE(table->rowAt(0), position - 1);
        else
            QVERIFY(table->viewport()->rect().contains(table->visualItemRect(table->item(position - 1, 0))));
        // Exactly one row is selected, so the click replaces any earlier selection instead of
        // adding to it.
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    }

    // Before any scan, a diagram click still sets the active location to "1", but the grid's
    // current row does not move and no row becomes selected.
    void diagramWithResetGridSelectsNothing()
    {
        ScanBench bench;
        auto *table = bench.get<QTableWidget>("SG");
        const int before = table->currentRow();
        clickCell(bench.get<TRkBoxCDB>("RkBoxCDB"), 0);
        QCOMPARE(bench.get<TRkBoxCDB>("RkBoxCDB")->ActiveLocation(), QStringLiteral("1"));
        QCOMPARE(table->currentRow(), before);
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    }

    // The sync runs one way only: picking grid row 2 leaves the diagram's active cell at index 4,
    // where the earlier click put it.
    void gridClickLeavesTheDiagram()
    {
        ScannedBench bench;
        QVERIFY(bench.scan());
        auto *table = bench.get<QTableWidget>("SG");
        auto *box = bench.get<TRkBoxCDB>("RkBoxCDB");
        clickCell(box, 4);
        // visualItemRect is in viewport coordinates, which is why the click goes to the viewport
        // and not to the table.
        const QRect row = table->visualItemRect(table->item(2, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(box->ActiveIndex(), 4);
    }

    // The status label shows read/unread counts for whichever box page is current, and it follows
    // page changes both ways.
    void statusPaneFollowsTheBoxPage()
    {
        ScannedBench bench;
        // Emptying this fake answer before the scan leaves box 2 with one unread position, so its
        // counts are 95/1 against box 1's 100/0.
        fake::state().answers[{2, 5}] = std::nullopt;
        QVERIFY(bench.scan());
        auto *pages = bench.get<QTabWidget>("RPC_ShowBox");
        auto *status = bench.get<QLabel>("RSP_Hint");
        QCOMPARE(status->text(), QStringLiteral("100/0"));
        pages->setCurrentWidget(bench.get<QWidget>("TS_Box2"));
        QCOMPARE(status->text(), QStringLiteral("95/1"));
        pages->setCurrentWidget(bench.get<QWidget>("TS"));
        QCOMPARE(status->text(), QStringLiteral("100/0"));
        // A scan ends by showing the page on show's counts.
        pages->setCurrentWidget(bench.get<QWidget>("TS_Box2"));
        // A rescan while box 2's page is current reports box 2's counts, not box 1's.
        QVERIFY(bench.scan());
        QCOMPARE(status->text(), QStringLiteral("95/1"));
    }

    // After a scan the checkbox starts checked (fitted). The first click switches to full size,
    // and the second fits again: 2160*507/2970 = 368.7 becomes 369, and the spare (701-369)/2 =
    // 166 goes on the left.
    void imagePageViews()
    {
        ScannedBench bench;
        QVERIFY(bench.scan());
        auto *image = bench.get<TImage>("Img_Scanner");
        auto *style = bench.get<QCheckBox>("Chb_ShowImageStyle");
        auto *contents = bench.get<QWidget>("Scb_ImageContents");
        // Full size: the scroll box scrolls over the whole picture.
        style->click();
        QVERIFY(!style->isChecked());
        QCOMPARE(image->size(), QSize(2160, 2970));
        // right() is left + width - 1, so adding 1 gives the edge the contents must reach.
        QVERIFY(contents->width() >= image->geometry().right() + 1);
        QVERIFY(contents->height() >= image->geometry().bottom() + 1);
        // Fitted into 701 x 507 at 1, 2.
        style->click();
        QCOMPARE(image->geometry(), QRect(1 + 166, 2, 369, 507));
        QVERIFY(image->Stretch());
        // In fitted mode the contents take exactly the viewport's size, so there is nothing to
        // scroll.
        QCOMPARE(contents->size(), bench.get<QScrollArea>("Scb_Image")->maximumViewportSize());
        // After the next scan, unchecked: the picture's size less 10.
        style->click();
        QVERIFY(bench.scan());
        // Unchecking takes effect on the next scan.
        QCOMPARE(image->size(), QSize(2150, 2960));
    }

    // The extension check ignores case. Any name not ending in .bmp has .bmp appended, even when
    // it already has another extension.
    void savePicture_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension: .bmp appended") << "scan" << "scan.bmp";
        QTest::newRow(".BMP in capitals kept") << "SCAN.BMP" << "SCAN.BMP";
        QTest::newRow(".bmp kept") << "scan.bmp" << "scan.bmp";
        QTest::newRow("another extension gets .bmp too") << "scan.png" << "scan.png.bmp";
    }
    // answerSaveDialog fixes the path the save dialog returns. The folder must then hold only the
    // expected name, a 24-bit bitmap at the scan's full size rather than its shown size. The
    // dialog's filter list is compared verbatim.
    void savePicture()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ScannedBench bench;
        QVERIFY(bench.scan());
        QTemporaryDir out;
        answerSaveDialog(out.filePath(typed));
        bench.get<QPushButton>("Btn_SavePicture")->click();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(bitmapSize(out.filePath(written)), QSize(2160, 2970));
        auto *dialog = bench.get<QFileDialog>("SavePictureDialog1");
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("BMP位图(*.bmp)")});
    }

    // A target that cannot take the picture is said so and kept as it was: a
    // named pipe stands for anything that is no regular file.
    void savePictureFailureSaysWhy()
    {
        ScannedBench bench;
        QVERIFY(bench.scan());
        QTemporaryDir out;
        const QString pipe = out.filePath(QStringLiteral("pipe.bmp"));
        // mkfifo returns 0 once the named pipe exists at the target path.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        MessageCatcher message;
        // Arming the catcher is passed to answerSaveDialog as a callback instead of being done
        // before the click.
        answerSaveDialog(pipe, [&message]() { message.arm(); });
        bench.get<QPushButton>("Btn_SavePicture")->click();
        QVERIFY(message.seen);
        QCOMPARE(message.icon, QMessageBox::Warning);
        QVERIFY2(message.text.startsWith(QStringLiteral("The picture was not saved: ")), qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("pipe.bmp")), qPrintable(message.text));
        struct stat status {};
        // lstat does not follow links, so S_ISFIFO shows the pipe itself is still in place and was
        // not replaced by a regular file.
        QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // QDir::System brings special files such as the pipe into the listing, and Hidden brings
        // dot files, so any stray temporary file written beside the pipe would show up here.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{QStringLiteral("pipe.bmp")});
    }

    // The bench is never scanned, so the first click has no picture to write. The second click has
    // a picture set directly but gets an empty answer, which the dialog treats as cancel.
    void savePictureCancelledOrBeforeAScan()
    {
        ScanBench bench;
        QTemporaryDir out;
        // No picture yet: nothing is written.
        answerSaveDialog(out.filePath(QStringLiteral("empty")));
        bench.get<QPushButton>("Btn_SavePicture")->click();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
        // Cancelled: nothing either.
        bench.get<TImage>("Img_Scanner")->setPicture(fake::syntheticScan());
        answerSaveDialog(QString());
        bench.get<QPushButton>("Btn_SavePicture")->click();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
    }

    // Each row names one of the three images that share the double-click handler.
    void doubleClickOpensThePreview_data()
    {
        QTest::addColumn<QString>("imageName");
        QTest::newRow("the whole scan") << "Img_Scanner";
        QTest::newRow("box 1") << "Img_Square";
        QTest::newRow("box 2") << "Img_Rectangle";
    }
    // The handler runs only for the preview modal and ignores any other. It copies the shown
    // picture and then closes the preview through its close button, so exec returns.
    // Img_SquareDblClick is called directly with the image as sender.
    void doubleClickOpensThePreview()
    {
        QFETCH(QString, imageName);
        ScannedBench bench;
        QVERIFY(bench.scan());
        auto *image = bench.get<TImage>(imageName.toLatin1().constData());
        bool seen = false;
        QImage shown;
        onNextModal([&](QWidget *modal) {
            auto *preview = qobject_cast<TFrm_BoxPreview *>(modal);
            if (preview == nullptr)
                return;
            seen = true;
            shown = preview->findChild<TImage *>(QStringLiteral("Img_Preview"))->Picture();
            preview->findChild<QPushButton *>(QStringLiteral("Btn_Close"))->click();
        });
        bench.window->Img_SquareDblClick(image);
        QVERIFY(seen);
        QCOMPARE(shown, image->Picture());
        // Freed when it closed.
        QVERIFY(bench.window->findChild<TFrm_BoxPreview *>() == nullptr);
    }

    // Unlike the test above, this one double-clicks with the mouse, proving the event reaches the
    // handler. The "PC" page holding the image is made current first so the widget is visible.
    void doubleClickIsWired()
    {
        ScannedBench bench;
        QVERIFY(bench.scan());
        bool seen = false;
        onNextModal([&](QWidget *modal) {
            seen = qobject_cast<TFrm_BoxPreview *>(modal) != nullptr;
            modal->close();
        });
        auto *pages = bench.get<QTabWidget>("PC");
        pages->setCurrentWidget(bench.get<QWidget>("TS_ScannerConfig"));
        auto *box = bench.get<TImage>("Img_Square");
        QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
        QVERIFY(seen);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestResultsView)
#include "test_results_view.moc"
