// The box diagram control.
#include <QSignalSpy>
#include <QTest>

#include "controls/U_RkBoxCDB.h"
#include "workstation_test_support.h"

// Tests the box diagram control TRkBoxCDB by building a fresh widget in each test, sizing it, then
// calling SetGrid, which lays out one cell per row and column, names them and marks those listed
// in its semicolon-separated text. Each test sizes the widget before SetGrid, so cell rectangles
// follow the given size. Results are read back through Cell, CellAt, CellCaption and ActiveIndex,
// or by grabbing the widget to an image and sampling pixels. Mouse input arrives either through
// QTest or as events built by sendMouse, and OnChange emissions are counted with QSignalSpy.
// TBoxRect is registered as a metatype and given a QTest printer so it can serve as a data column
// and print readably when a comparison fails.
Q_DECLARE_METATYPE(TBoxRect)

namespace QTest {
// QTest calls this to print a TBoxRect when QCOMPARE fails. qstrdup hands back a heap copy, and
// QTest takes ownership of it.
template <>
char *toString(const TBoxRect &rect)
{
    return qstrdup(QStringLiteral("(%1, %2, %3, %4)")
                       .arg(rect.Left).arg(rect.Top).arg(rect.Right).arg(rect.Bottom)
                       .toLatin1().constData());
}
}  // namespace QTest

namespace {

// The integer midpoint of the cell, used as a point that lies well inside it for CellAt checks,
// clicks and drags.
QPoint centreOf(const TInnerBoxCell &cell)
{
    return QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
}

// A point inside the cell's inner rectangle, away from its centred text.
QPoint cornerOf(const TInnerBoxCell &cell)
{
    return QPoint(cell.Left + 3, cell.Top + 3);
}

// Builds the event and delivers it synchronously with sendEvent, so the box's state can be checked
// on the next line. Unlike QTest::mouseMove, it lets the test choose which buttons are held during
// a move, which the drag test needs, and it works on a widget that was never shown.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class TestBoxDiagram : public QObject {
    Q_OBJECT

private slots:
    void createdEmptyWithItsDefaults();
    void cellGeometry_data();
    void cellGeometry();
    void headerStrips();
    void names_data();
    void names();
    void letterCodes_data();
    void letterCodes();
    void marking_data();
    void marking();
    void painting_data();
    void painting();
    void setGridKeepsActiveIndexAndEmptiesLocation();
    void shrunkGridActivatesFirstCellAtNextPaint();
    void activeIndexWrites_data();
    void activeIndexWrites();
    void clicks_data();
    void clicks();
    void dragFollowsThePointer();
    void gridsWithoutCells_data();
    void gridsWithoutCells();
};

// A control that has never been gridded reports -1 rows, columns and active index, and has no
// cells. CellAt therefore answers -1 even at a point inside the default 100 × 100 size.
void TestBoxDiagram::createdEmptyWithItsDefaults()
{
    TRkBoxCDB box;
    QCOMPARE(box.MyLocation(), QString());
    QCOMPARE(box.CodeStyle(), -1);
    QCOMPARE(box.ActiveIndex(), -1);
    QCOMPARE(box.Tag(), 0);
    QCOMPARE(box.EnableSelected(), true);
    QCOMPARE(box.BoxType(), QString());
    QCOMPARE(box.OnlySelectedOne(), false);
    QCOMPARE(box.ISTEMPINFO(), false);
    QCOMPARE(box.MyBarCode(), QString());
    QCOMPARE(box.MyInfoDesc(), QString());
    QCOMPARE(box.VHStyle(), 0);
    QCOMPARE(box.ShowIO(), 0);
    QCOMPARE(box.SAMPLEGETCOLOR(), QColor(255, 255, 0));
    QCOMPARE(box.SAMPLESAVECOLOR(), QColor(0, 255, 255));
    QCOMPARE(box.DrawLocation(), 0);
    QCOMPARE(box.Rows(), -1);
    QCOMPARE(box.Cols(), -1);
    QCOMPARE(box.CellCount(), 0);
    QCOMPARE(box.size(), QSize(100, 100));
    QCOMPARE(box.GridRect(), TBoxRect{});
    QCOMPARE(box.HeaderColumnWidth(), 0);
    QCOMPARE(box.ActiveLocation(), QString());
    QCOMPARE(box.CellAt(50, 50), -1);
    // Published under the same names for the window's layout file.
    QCOMPARE(box.property("DrawLocation").toInt(), 0);
    QCOMPARE(box.property("SAMPLEGETCOLOR").value<QColor>(), QColor(255, 255, 0));
}

void TestBoxDiagram::cellGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("codeStyle");
    QTest::addColumn<int>("index");
    QTest::addColumn<TBoxRect>("expected");
    // Width 468: grid 467 wide, 46 per column and 7 spare pixels.
    QTest::newRow("width 468: first of the wide columns")
        << QSize(468, 300) << 10 << 10 << 1 << 0 << TBoxRect{1, 1, 48, 31};
    // Only the first seven columns take one of the 7 spare pixels and are 47 wide. Column 6
    // therefore starts at 1 + 6 × 47 = 283 and ends at 330.
    QTest::newRow("width 468: seventh column is the last wide one")
        << QSize(468, 300) << 10 << 10 << 1 << 6 << TBoxRect{283, 1, 330, 31};
    // From column 7 on, the width drops to 46: 330 + 46 = 376.
    QTest::newRow("width 468: eighth column is 46 wide")
        << QSize(468, 300) << 10 << 10 << 1 << 7 << TBoxRect{330, 1, 376, 31};
    // Column 9 starts at 376 + 2 × 46 = 422 and ends exactly at the right edge, 468, so the spare
    // pixels leave no gap.
    QTest::newRow("width 468: last column ends at the edge")
        << QSize(468, 300) << 10 << 10 << 1 << 9 << TBoxRect{422, 1, 468, 31};
    // Height 300: grid 299 high, 29 per row and 9 spare pixels.
    QTest::newRow("height 300: last row is 29 high")
        << QSize(468, 300) << 10 << 10 << 1 << 90 << TBoxRect{1, 271, 48, 300};
    // Twelve columns share 467 pixels as 38 each with 11 spare, so column 0 is 39 wide (1 to 40).
    // Eight rows share 347 as 43 each with 3 spare, so row 1 runs from 45 to 89, and index 12 is
    // its first cell.
    QTest::newRow("8 x 12 box, first cell of the second row")
        << QSize(468, 348) << 8 << 12 << 1 << 12 << TBoxRect{1, 45, 40, 89};
    // With codeStyle 0 the header strips take 110 / (10 + 1) = 10 pixels on the left and on top.
    // That leaves a 100-pixel grid of 10-pixel cells starting at (10, 10).
    QTest::newRow("letter names: grid right of the row headers")
        << QSize(110, 110) << 10 << 10 << 0 << 0 << TBoxRect{10, 10, 20, 20};
    // Index 99 is row 9, column 9, so it spans 10 + 9 × 10 = 100 to 110 in both directions.
    QTest::newRow("letter names: last cell")
        << QSize(110, 110) << 10 << 10 << 0 << 99 << TBoxRect{100, 100, 110, 110};
}

// Besides the expected rectangle, checks that neighbouring cells share edges and that CellAt
// treats a cell as half-open. The left and top edges belong to the cell; the right edge belongs to
// the next cell, or to none in the last column.
void TestBoxDiagram::cellGeometry()
{
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, codeStyle);
    QFETCH(int, index);
    QFETCH(TBoxRect, expected);
    TRkBoxCDB box;
    box.resize(size);
    box.SetGrid(QString(), rows, cols, 0, codeStyle);
    // SetGrid creates exactly rows × cols cells when both are positive.
    QCOMPARE(box.CellCount(), rows * cols);
    const TInnerBoxCell &cell = box.Cell(index);
    QCOMPARE((TBoxRect{cell.Left, cell.Top, cell.Right, cell.Bottom}), expected);
    // Cells touch: each starts where its neighbour ends.
    if (index % cols != 0)
        QCOMPARE(cell.Left, box.Cell(index - 1).Right);
    if (index >= cols)
        QCOMPARE(cell.Top, box.Cell(index - cols).Bottom);
    QCOMPARE(box.CellAt(centreOf(cell).x(), centreOf(cell).y()), index);
    QCOMPARE(box.CellAt(cell.Left, cell.Top), index);
    QVERIFY(box.CellAt(cell.Right, cell.Top) != index);
}

// With codeStyle 0 the header column is width / (cols + 1) = 468 / 13 = 36 wide and the header row
// is height / (rows + 1) = 348 / 9 = 38 high. The grid fills the rest of the widget.
void TestBoxDiagram::headerStrips()
{
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 8, 12, 0, 0);
    QCOMPARE(box.HeaderColumnWidth(), 468 / 13);
    QCOMPARE(box.HeaderRowHeight(), 348 / 9);
    QCOMPARE(box.ColumnHeaderRect(), (TBoxRect{36, 0, 468, 38}));
    QCOMPARE(box.RowHeaderRect(), (TBoxRect{0, 38, 36, 348}));
    QCOMPARE(box.GridRect(), (TBoxRect{36, 38, 468, 348}));

    // Re-gridding with codeStyle 1 drops the header strips. The grid then starts at (1, 1), just
    // inside the one-pixel frame.
    box.SetGrid(QString(), 8, 12, 0, 1);
    QCOMPARE(box.GridRect(), (TBoxRect{1, 1, 468, 348}));
}

void TestBoxDiagram::names_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("vhStyle");
    QTest::addColumn<int>("codeStyle");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("10 x 10 numbered: first") << 10 << 10 << 0 << 1 << 0 << "1" << "1";
    QTest::newRow("10 x 10 numbered: last") << 10 << 10 << 0 << 1 << 99 << "100" << "100";
    QTest::newRow("8 x 12: first cell of the second row") << 8 << 12 << 0 << 1 << 12 << "13" << "13";
    // Index 13 of a 12-column grid is row 1, column 1. Under codeStyle 0 the row takes a letter,
    // B, and the column a number, 2.
    QTest::newRow("rows carry letters") << 8 << 12 << 0 << 0 << 13 << "B2" << "B2";
    // vhStyle 1 moves the letter after the number in the stored Name, giving 2B, while the
    // displayed caption still reads B2.
    QTest::newRow("columns carry letters") << 8 << 12 << 1 << 0 << 13 << "2B" << "B2";
    // With vhStyle 1 and numbers, Name stays row by row (13 + 1 = 14). The caption counts down the
    // columns: column 1 × 8 rows + row 1 + 1 = 10.
    QTest::newRow("numbered column by column") << 8 << 12 << 1 << 1 << 13 << "14" << "10";
    // The same rule on a 10 × 10 grid: index 13 is row 1, column 3, so the caption is 3 × 10 + 1 +
    // 1 = 32.
    QTest::newRow("square grid column by column") << 10 << 10 << 1 << 1 << 13 << "14" << "32";
    // Index 52 of a 2-column grid is row 26, the 27th row, whose letter code is AA.
    QTest::newRow("row 27 of letters") << 30 << 2 << 0 << 0 << 52 << "AA1" << "AA1";
}

// Checks both the stored Name and the displayed CellCaption, because under vhStyle 1 the two
// differ.
void TestBoxDiagram::names()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, vhStyle);
    QFETCH(int, codeStyle);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), rows, cols, vhStyle, codeStyle);
    QCOMPARE(box.VHStyle(), vhStyle);
    QCOMPARE(box.CodeStyle(), codeStyle);
    QCOMPARE(box.Cell(index).Name, name);
    QCOMPARE(box.CellCaption(index), caption);
}

// LetterCode counts in base 26 with digits A to Z for 1 to 26 and no zero digit. This covers 1 to
// 702.
void TestBoxDiagram::letterCodes_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("code");
    QTest::newRow("first") << 1 << "A";
    QTest::newRow("last single letter") << 26 << "Z";
    QTest::newRow("first pair") << 27 << "AA";
    QTest::newRow("second pair") << 28 << "AB";
    // 52 = 1 × 26 + 26. The final 26 stays a Z digit instead of carrying, giving AZ.
    QTest::newRow("multiple of 26") << 52 << "AZ";
    // 53 = 2 × 26 + 1, which gives BA.
    QTest::newRow("after a multiple of 26") << 53 << "BA";
    QTest::newRow("last pair") << 702 << "ZZ";
    // Past ZZ, the code is the letter A followed by the decimal number itself.
    QTest::newRow("beyond the pairs") << 703 << "A703";
}

void TestBoxDiagram::letterCodes()
{
    QFETCH(int, k);
    QFETCH(QString, code);
    QCOMPARE(TRkBoxCDB::LetterCode(k), code);
}

void TestBoxDiagram::marking_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("codeStyle");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("three of a hundred") << "1;12;100;" << 1 << QStringList{"1", "12", "100"};
    // A name counts only when a semicolon follows it, so the final 7, which has none, stays
    // unmarked.
    QTest::newRow("last name without its semicolon") << "5;7" << 1 << QStringList{"5"};
    // Matching is on whole names: the text 1; marks cell 1 but not 10 or 100.
    QTest::newRow("names match between semicolons") << "1;" << 1 << QStringList{"1"};
    QTest::newRow("nothing selected") << "" << 1 << QStringList{};
    // Letter names are upper case and matching keeps case, so a1 marks nothing while B2 marks its
    // cell.
    QTest::newRow("letters match by case") << "a1;B2;" << 0 << QStringList{"B2"};
}

// After SetGrid every cell has MarkedCopy equal to Marked, Status "-1" and Owner pointing at the
// box. Marked names are collected in index order to compare with the expected list.
void TestBoxDiagram::marking()
{
    QFETCH(QString, selected);
    QFETCH(int, codeStyle);
    QFETCH(QStringList, marked);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(selected, 10, 10, 0, codeStyle);
    QStringList found;
    for (int i = 0; i < box.CellCount(); ++i) {
        const TInnerBoxCell &cell = box.Cell(i);
        QCOMPARE(cell.MarkedCopy, cell.Marked);
        QCOMPARE(cell.Status, QStringLiteral("-1"));
        QCOMPARE(cell.Owner, &box);
        if (cell.Marked)
            found.append(cell.Name);
    }
    QCOMPARE(found, marked);
}

void TestBoxDiagram::painting_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("enableSelected");
    QTest::addColumn<QColor>("colour");
    // The selection text used below marks names 1, 12 and 100, which are indices 0, 11 and 99.
    QTest::newRow("decoded position is blue") << 0 << -1 << true << TRkBoxCDB::MarkedBlue;
    QTest::newRow("other position is white") << 1 << -1 << true << QColor(Qt::white);
    QTest::newRow("decoded last position is blue") << 99 << -1 << true << TRkBoxCDB::MarkedBlue;
    // The active colour replaces white on an unmarked cell.
    QTest::newRow("active position is red") << 5 << 5 << true << TRkBoxCDB::ActiveRed;
    // The active colour also wins over the marked blue.
    QTest::newRow("active decoded position is red") << 11 << 11 << true << TRkBoxCDB::ActiveRed;
    // With EnableSelected off, the active cell is drawn like any unmarked cell.
    QTest::newRow("active cell not drawn when disabled") << 5 << 5 << false << QColor(Qt::white);
}

void TestBoxDiagram::painting()
{
    QFETCH(int, index);
    QFETCH(int, active);
    QFETCH(bool, enableSelected);
    QFETCH(QColor, colour);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.setDrawLocation(1);
    box.setEnableSelected(enableSelected);
    box.SetGrid(QStringLiteral("1;12;100;"), 10, 10, 0, 1);
    box.setActiveIndex(active);
    const QImage image = box.grab().toImage();
    const TInnerBoxCell &cell = box.Cell(index);
    // The sample is taken near the inner top-left corner so the centred caption text does not
    // affect it.
    QCOMPARE(image.pixelColor(cornerOf(cell)), colour);
    // The frame is grey, the lines between cells white.
    QCOMPARE(image.pixelColor(0, 0), TRkBoxCDB::FrameGrey);
    QCOMPARE(image.pixelColor(cell.Left, cell.Top + 3), QColor(Qt::white));
}

void TestBoxDiagram::setGridKeepsActiveIndexAndEmptiesLocation()
{
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 10, 10, 0, 1);
    box.setActiveIndex(36);
    box.setMyLocation(QStringLiteral("Freezer 3"));
    box.SetGrid(QStringLiteral("37;"), 10, 10, 0, 1);
    QCOMPARE(box.ActiveIndex(), 36);
    // ActiveLocation reports the Name of the active cell, so index 36 reads back as "37".
    QCOMPARE(box.ActiveLocation(), QStringLiteral("37"));
    QCOMPARE(box.MyLocation(), QString());
}

// Shrinking the grid leaves ActiveIndex at 50 even though no such cell exists, so ActiveLocation
// is empty. The next paint resets the index to 0 and draws that cell active, without emitting
// OnChange.
void TestBoxDiagram::shrunkGridActivatesFirstCellAtNextPaint()
{
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 10, 10, 0, 1);
    box.setActiveIndex(50);
    QSignalSpy changes(&box, &TRkBoxCDB::OnChange);
    box.SetGrid(QString(), 2, 2, 0, 1);
    QCOMPARE(box.ActiveIndex(), 50);
    QCOMPARE(box.ActiveLocation(), QString());
    const QImage image = box.grab().toImage();
    QCOMPARE(box.ActiveIndex(), 0);
    QCOMPARE(image.pixelColor(cornerOf(box.Cell(0))), TRkBoxCDB::ActiveRed);
    QCOMPARE(changes.count(), 0);
}

void TestBoxDiagram::activeIndexWrites_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("events");
    QTest::newRow("a cell") << -1 << 12 << 12 << 1;
    QTest::newRow("another cell") << 12 << 13 << 13 << 1;
    QTest::newRow("the same cell again") << 12 << 12 << 12 << 0;
    // A negative write is ignored and the previous active cell stays.
    QTest::newRow("negative") << 12 << -1 << 12 << 0;
    // An index past the last cell activates cell 0 and does emit OnChange.
    QTest::newRow("past the last cell") << 12 << 100 << 0 << 1;
}

// Each data row sets a starting cell before the spy is attached, so only the second write is
// counted. When OnChange fires, its first argument is the box itself.
void TestBoxDiagram::activeIndexWrites()
{
    QFETCH(int, before);
    QFETCH(int, written);
    QFETCH(int, after);
    QFETCH(int, events);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 10, 10, 0, 1);
    box.setActiveIndex(before);
    QSignalSpy changes(&box, &TRkBoxCDB::OnChange);
    box.setActiveIndex(written);
    QCOMPARE(box.ActiveIndex(), after);
    QCOMPARE(changes.count(), events);
    if (events > 0)
        QCOMPARE(changes.first().first().value<TRkBoxCDB *>(), &box);
}

void TestBoxDiagram::clicks_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("onlySelectedOne");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("events");
    QTest::newRow("left click on position 37") << -1 << false << false << int(Qt::LeftButton) << 36 << 1;
    QTest::newRow("right click picks as well") << -1 << false << false << int(Qt::RightButton) << 36 << 1;
    QTest::newRow("click outside every cell") << -1 << false << true << int(Qt::LeftButton) << -1 << 0;
    // With OnlySelectedOne set and a cell already active, a click does not move the selection and
    // emits nothing.
    QTest::newRow("only one may be selected") << 3 << true << false << int(Qt::LeftButton) << 3 << 0;
    // Clicking the cell that is already active keeps it and emits no OnChange.
    QTest::newRow("the active cell again") << 36 << false << false << int(Qt::LeftButton) << 36 << 0;
}

void TestBoxDiagram::clicks()
{
    QFETCH(int, active);
    QFETCH(bool, onlySelectedOne);
    QFETCH(bool, outside);
    QFETCH(int, button);
    QFETCH(int, expected);
    QFETCH(int, events);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 10, 10, 0, 1);
    box.setActiveIndex(active);
    box.setOnlySelectedOne(onlySelectedOne);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changes(&box, &TRkBoxCDB::OnChange);
    // The left column of pixels is frame, not grid. (QTest reads (0, 0) as
    // "the centre".)
    const QPoint at = outside ? QPoint(0, 5) : centreOf(box.Cell(36));
    QTest::mouseClick(&box, Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(box.ActiveIndex(), expected);
    QCOMPARE(changes.count(), events);
}

void TestBoxDiagram::dragFollowsThePointer()
{
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QString(), 10, 10, 0, 1);
    QSignalSpy changes(&box, &TRkBoxCDB::OnChange);
    // A move with no button held never picks a cell.
    sendMouse(&box, QEvent::MouseMove, centreOf(box.Cell(4)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(box.ActiveIndex(), -1);
    // The press picks cell 0, which is the first OnChange.
    sendMouse(&box, QEvent::MouseButtonPress, centreOf(box.Cell(0)), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&box, QEvent::MouseMove, centreOf(box.Cell(1)), Qt::NoButton, Qt::LeftButton);
    // Moves with the left button held onto cells 1 and then 11 pick each of them, bringing the
    // count to three.
    sendMouse(&box, QEvent::MouseMove, centreOf(box.Cell(11)), Qt::NoButton, Qt::LeftButton);
    // A further move that stays inside cell 11 does not emit again.
    sendMouse(&box, QEvent::MouseMove, cornerOf(box.Cell(11)), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box.ActiveIndex(), 11);
    QCOMPARE(changes.count(), 3);
    // A move with only the right button held does not pick.
    sendMouse(&box, QEvent::MouseMove, centreOf(box.Cell(20)), Qt::NoButton, Qt::RightButton);
    QCOMPARE(box.ActiveIndex(), 11);
}

void TestBoxDiagram::gridsWithoutCells_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("no rows") << 0 << 10;
    QTest::newRow("negative columns") << 10 << -1;
    // The product of 100000 × 100000 cannot fit in an int, and SetGrid still yields no cells.
    QTest::newRow("more positions than any box") << 100000 << 100000;
}

// Starts from a filled 10 × 10 grid with an active cell, then shows that an unusable size clears
// every cell. Rows still reports the value that was passed, while CellAt and ActiveLocation come
// back empty.
void TestBoxDiagram::gridsWithoutCells()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    TRkBoxCDB box;
    box.resize(468, 348);
    box.SetGrid(QStringLiteral("1;"), 10, 10, 0, 1);
    box.setActiveIndex(3);
    box.SetGrid(QStringLiteral("1;"), rows, cols, 0, 1);
    QCOMPARE(box.CellCount(), 0);
    QCOMPARE(box.Rows(), rows);
    QCOMPARE(box.CellAt(10, 10), -1);
    QCOMPARE(box.ActiveLocation(), QString());
    // Painting an empty diagram is harmless.
    QCOMPARE(box.grab().toImage().pixelColor(0, 0), TRkBoxCDB::FrameGrey);
}

QTEST_MAIN(TestBoxDiagram)
#include "test_box_diagram.moc"
