// Where boxes and positions are cut: millimetres on the bed to pixels,
// positions numbered from the right, the colour-keyed copy, the files.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "scan/box_geometry.h"
#include "scan/position_text.h"
#include "scan/scan_files.h"
#include "workstation_test_support.h"

// Data-driven QTest class: each `X_data` slot fills a table of named rows, and the matching `X`
// slot runs once per row, reading the columns back with QFETCH in the same names and types.
class TestScanGeometry : public QObject {
    Q_OBJECT

private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qlonglong>("rounded");
        // Half rounds away from zero in both signs: 2.5 gives 3 and -2.5 gives -3, not -2.
        QTest::newRow("half up") << 2.5 << 3LL;
        QTest::newRow("half of a negative") << -2.5 << -3LL;
        QTest::newRow("below half") << 166.49 << 166LL;
        QTest::newRow("above half") << 166.67 << 167LL;
        // A NaN input must come out as 0 rather than as an undefined conversion.
        QTest::newRow("not a number") << std::nan("") << 0LL;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(qlonglong, rounded);
        QCOMPARE(RoundHalfAway(value), rounded);
    }

    // The bed is 216 x 297 mm, as the whole-bed row shows, and each axis is scaled on its own: x
    // by width / 216, y by height / 297. Right and bottom are left + width and top + height,
    // turned into pixels.
    void boxRegion_data()
    {
        QTest::addColumn<QSize>("scan");
        QTest::addColumn<QList<int>>("millimetres");  // top, left, width, height
        QTest::addColumn<QList<qlonglong>>("edges");  // left, top, right, bottom
        // 2160 / 216 = 10 px/mm: left 48 gives 480, top 18 gives 180, right (48 + 125) x 10 =
        // 1730, bottom (18 + 125) x 10 = 1430.
        QTest::newRow("box 1 at 10 px/mm") << QSize(2160, 2970) << QList<int>{18, 48, 125, 125}
                                           << QList<qlonglong>{480, 180, 1730, 1430};
        QTest::newRow("96-position box at 10 px/mm") << QSize(2160, 2970) << QList<int>{193, 58, 104, 71}
                                                     << QList<qlonglong>{580, 1930, 1620, 2640};
        // 2551 / 216 and 3508 / 297 differ, so x and y get separate scales: 48 x 2551 / 216 =
        // 566.9 gives 567, and 143 x 3508 / 297 = 1689.0 gives 1689.
        QTest::newRow("the bed's proportion only: 300 dpi") << QSize(2551, 3508) << QList<int>{18, 48, 125, 125}
                                                            << QList<qlonglong>{567, 213, 2043, 1689};
        // 1134 x 82 / 216 = 430.5 exactly; in extended precision 430.49999999999999997.
        QTest::newRow("an exact half survives the division") << QSize(1134, 297) << QList<int>{0, 82, 0, 0}
                                                             << QList<qlonglong>{431, 0, 431, 0};
        // 216 mm maps onto the full 1000 px width and 297 mm onto the full 1000 px height, so the
        // two scales differ here too.
        QTest::newRow("the whole bed") << QSize(1000, 1000) << QList<int>{0, 0, 216, 297}
                                       << QList<qlonglong>{0, 0, 1000, 1000};
        // At 1 px/mm the edges come out as 200, 290, 300 and 390, past the 216 x 297 image; no
        // clamping happens here.
        QTest::newRow("past the bed") << QSize(216, 297) << QList<int>{290, 200, 100, 100}
                                      << QList<qlonglong>{200, 290, 300, 390};
        // INT_MAX x 10 = 21474836470, and (INT_MAX + INT_MAX) x 10 = 42949672940, so both the sums
        // and the products must be formed in 64 bits.
        QTest::newRow("largest fields do not overflow")
            << QSize(2160, 2970) << QList<int>{2147483647, 2147483647, 2147483647, 2147483647}
            << QList<qlonglong>{21474836470LL, 21474836470LL, 42949672940LL, 42949672940LL};
    }
    // The millimetre list is passed in its column order (top, left, width, height), and the four
    // edges are compared as one list, so a failure shows all of them.
    void boxRegion()
    {
        QFETCH(QSize, scan);
        QFETCH(QList<int>, millimetres);
        QFETCH(QList<qlonglong>, edges);
        const BoxRegion region =
            BoxRegionOf(scan.width(), scan.height(), millimetres[0], millimetres[1], millimetres[2], millimetres[3]);
        QCOMPARE((QList<qlonglong>{region.Left, region.Top, region.Right, region.Bottom}), edges);
    }

    // cell is the rounded extent / columns, and stripsEnd is columns x cell. For example, 1000 /
    // 12 = 83.3 gives 83 and 12 x 83 = 996; 1000 / 6 = 166.7 gives 167 and 6 x 167 = 1002; 710 / 8
    // = 88.75 gives 89 and 8 x 89 = 712.
    void positionGrid_data()
    {
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("stripsEnd");
        QTest::newRow("1250 px, 10 columns") << 1250 << 10 << 125 << 1250;
        QTest::newRow("1000 px, 12 columns: 4 px belong to no position") << 1000 << 12 << 83 << 996;
        QTest::newRow("1000 px, 6 columns: 2 px past the image") << 1000 << 6 << 167 << 1002;
        QTest::newRow("1040 px, 12 columns") << 1040 << 12 << 87 << 1044;
        QTest::newRow("710 px, 8 rows") << 710 << 8 << 89 << 712;
        QTest::newRow("a half rounds up") << 1001 << 2 << 501 << 1002;
    }
    void positionGrid()
    {
        QFETCH(int, extent);
        QFETCH(int, columns);
        QFETCH(int, cell);
        QFETCH(int, stripsEnd);
        QCOMPARE(CellSize(extent, columns), cell);
        // Position column 0 is the rightmost strip, the last one the leftmost.
        QCOMPARE(PositionRect(0, 0, columns, cell, cell).right() + 1, stripsEnd);
        // Strips are laid from x = 0 in reversed column order, so the last column starts at 0 and
        // column 0 ends at columns x cell, which can fall short of the extent or pass it.
        QCOMPARE(PositionRect(0, columns - 1, columns, cell, cell).left(), 0);
    }

    // For a 10 x 10 grid of 125 px cells, number = row x 10 + column + 1, and x = (9 - column) x
    // 125. Row 1, column 0 gives 11 at (1125, 125).
    void positionNumbering_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("number");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("position 1 is the top-right cell") << 0 << 0 << 1 << QRect(1125, 0, 125, 125);
        QTest::newRow("position 10 is the top-left cell") << 0 << 9 << 10 << QRect(0, 0, 125, 125);
        QTest::newRow("position 11 starts the second row at the right") << 1 << 0 << 11 << QRect(1125, 125, 125, 125);
        QTest::newRow("position 100 is the bottom-left cell") << 9 << 9 << 100 << QRect(0, 1125, 125, 125);
    }
    void positionNumbering()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, number);
        QFETCH(QRect, rect);
        QCOMPARE(PositionNumber(row, column, 10), number);
        QCOMPARE(PositionRect(row, column, 10, 125, 125), rect);
    }

    // Zero and negative sides are refused. 40000 x 10 is refused on its width alone, and 30000 x
    // 30000 is refused on its pixel count, though each side is under 40000.
    void imageSizeLimits_data()
    {
        QTest::addColumn<qlonglong>("width");
        QTest::addColumn<qlonglong>("height");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a box") << 1250LL << 1250LL << true;
        QTest::newRow("no width") << 0LL << 1250LL << false;
        QTest::newRow("negative") << -5LL << 10LL << false;
        QTest::newRow("wider than an image can be") << 40000LL << 10LL << false;
        QTest::newRow("too many pixels") << 30000LL << 30000LL << false;
    }
    void imageSizeLimits()
    {
        QFETCH(qlonglong, width);
        QFETCH(qlonglong, height);
        QFETCH(bool, allowed);
        QCOMPARE(ImageSizeAllowed(width, height), allowed);
    }

    // The source has a red corner, one pure-black pixel, one pixel of blue 1 and a fill colour
    // elsewhere, so each copy rule shows in a single pixel.
    void colourKeyedCopy()
    {
        QImage source(4, 3, QImage::Format_RGB32);
        source.fill(qRgb(10, 20, 30));
        source.setPixel(1, 1, qRgb(0, 0, 0));
        source.setPixel(2, 1, qRgb(0, 0, 1));
        source.setPixel(0, 0, qRgb(255, 0, 0));
        // A region reaching one pixel past the source at the left and the bottom.
        const QImage copy = ColourKeyedCopy(source, BoxRegion{-1, 0, 3, 4});
        // Size is right - left by bottom - top (4 x 4), so right and bottom are exclusive. Copy
        // pixel (x, y) is source pixel (x - 1, y).
        QCOMPARE(copy.size(), QSize(4, 4));
        QCOMPARE(copy.format(), QImage::Format_RGB32);
        QCOMPARE(copy.pixel(0, 0), qRgb(255, 255, 255));  // outside: white
        // Copy x 1 is source x 0, the red corner.
        QCOMPARE(copy.pixel(1, 0), qRgb(255, 0, 0));
        // Copy (2, 1) is source (1, 1), the pure black pixel, keyed to white.
        QCOMPARE(copy.pixel(2, 1), qRgb(255, 255, 255));  // exactly black: white
        QCOMPARE(copy.pixel(3, 1), qRgb(0, 0, 1));        // nearly black stays
        QCOMPARE(copy.pixel(3, 2), qRgb(10, 20, 30));
        QCOMPARE(copy.pixel(2, 3), qRgb(255, 255, 255));  // below the source
        // Zero width (left 5, right 5) yields a null image, not an empty one.
        QVERIFY(ColourKeyedCopy(source, BoxRegion{5, 5, 5, 9}).isNull());
        // Entirely outside: all white.
        const QImage away = ColourKeyedCopy(source, BoxRegion{100000, -7, 100002, -5});
        QCOMPARE(away.size(), QSize(2, 2));
        QCOMPARE(away.pixel(1, 1), qRgb(255, 255, 255));
    }

    // Position files use a four-digit year, then month, day, hour, minute, second and three-digit
    // milliseconds, all zero-padded. Box images take the given prefix and a two-digit year.
    void fileNames()
    {
        const QDateTime time(QDate(2024, 3, 7), QTime(9, 5, 4, 32));
        QCOMPARE(PositionFileName(time), QStringLiteral("20240307090504032.bmp"));
        QCOMPARE(BoxImageFileName(QStringLiteral("Img_Square_"), time), QStringLiteral("Img_Square_240307090504032.bmp"));
        QCOMPARE(BoxImageFileName(QStringLiteral("Img_Rectangle_"), time),
                 QStringLiteral("Img_Rectangle_240307090504032.bmp"));
    }

    // rowBytes is 3 x width rounded up to a multiple of 4: 5 px gives 15, then 16; 4 px gives
    // exactly 12; 1 px gives 3, then 4.
    void bitmapFile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rowBytes");
        QTest::newRow("rows padded") << QSize(5, 3) << 16;
        QTest::newRow("rows exact") << QSize(4, 2) << 12;
        QTest::newRow("one pixel") << QSize(1, 1) << 4;
    }
    // Each pixel's red and green encode its x and y, with blue fixed at 7, so any row swap or
    // channel swap shows in the bytes.
    void bitmapFile()
    {
        QFETCH(QSize, size);
        QFETCH(int, rowBytes);
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 40, y * 60, 7));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        QVERIFY(WriteBitmapFile(path, image));
        const QByteArray bytes = readBytes(path);
        // Reads a little-endian 32-bit field at a byte offset of the header.
        auto u32 = [&bytes](int at) {
            return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8
                   | quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
        };
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(int(u32(2)), bytes.size());
        // Pixel data starts at 54, the 14-byte file header plus the 40-byte info header checked
        // next.
        QCOMPARE(int(u32(10)), 54);
        QCOMPARE(int(u32(14)), 40);
        QCOMPARE(int(u32(18)), size.width());
        QCOMPARE(int(u32(22)), size.height());  // positive: bottom-up
        // 24 bits per pixel with compression 0: plain BGR rows, not the 32-bit source format.
        QCOMPARE(int(quint8(bytes[28])), 24);
        QCOMPARE(int(u32(30)), 0);
        QCOMPARE(bytes.size(), 54 + rowBytes * size.height());
        // The file's first row is the picture's last, blue, green, red.
        const int last = size.height() - 1;
        // The first stored pixel is x 0 of the bottom row, so red 0, green last x 60 and blue 7.
        QCOMPARE(quint8(bytes[54]), quint8(7));
        QCOMPARE(quint8(bytes[55]), quint8(last * 60));
        QCOMPARE(quint8(bytes[56]), quint8(0));
        QImage back;
        QVERIFY(back.load(path, "BMP"));
        // A round trip through the standard BMP loader must give back the same pixels.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
        // A null image is refused before any file is created, and a missing directory makes the
        // write fail.
        QVERIFY(!WriteBitmapFile(dir.filePath(QStringLiteral("null.bmp")), QImage()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("null.bmp"))));
        QVERIFY(!WriteBitmapFile(dir.filePath(QStringLiteral("no/such/dir.bmp")), image));
    }

    // Rows cover NUL and other control bytes (tab, CR and LF are kept), noncharacters, valid
    // UTF-8, and stray bytes taken one by one as Latin-1. decoded means the text is not blanks
    // only after trimming.
    void resultBuffer_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("result");  // the decoder's return value; -2: the buffer's length
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("ten digits") << QByteArray("0123456789") << -2 << QStringLiteral("0123456789") << true;
        QTest::newRow("a NUL inside reads as U+FFFD, the rest is kept")
            << QByteArray("AB\0CD", 5) << -2 << QStringLiteral("AB\uFFFDCD") << true;
        QTest::newRow("a NUL alone is a code") << QByteArray("\0", 1) << -2 << QStringLiteral("\uFFFD") << true;
        QTest::newRow("blanks only count as failed") << QByteArray("   ") << -2 << QStringLiteral("   ") << false;
        QTest::newRow("tab and line breaks are kept, other controls replaced")
            << QByteArray("\x1d\t\r\n ") << -2 << QStringLiteral("\uFFFD\t\r\n ") << true;
        QTest::newRow("tab and line breaks alone are blanks") << QByteArray("\t\r\n") << -2 << QStringLiteral("\t\r\n")
                                                              << false;
        QTest::newRow("noncharacters replaced") << QByteArray("\xef\xbf\xbe\xef\xbf\xbf") << -2
                                                << QStringLiteral("\uFFFD\uFFFD") << true;
        QTest::newRow("blanks around a code") << QByteArray(" 42 ") << -2 << QStringLiteral(" 42 ") << true;
        QTest::newRow("UTF-8") << QByteArray("\xc2\xb5l") << -2 << QStringLiteral("µl") << true;
        QTest::newRow("other bytes one by one") << QByteArray("\xb5l\xff") << -2 << QString::fromLatin1("\xb5l\xff")
                                                << true;
        // A return of 0 or -1 gives an empty string whatever bytes the buffer holds.
        QTest::newRow("nothing") << QByteArray() << 0 << QString() << false;
        QTest::newRow("0: bytes in the buffer are no message") << QByteArray("junk") << 0 << QString() << false;
        QTest::newRow("-1: the file could not be loaded") << QByteArray("junk") << -1 << QString() << false;
        // With a return of 4, exactly four bytes are read, the NUL among them, and the NULs after
        // them are ignored.
        QTest::newRow("the return value, not the first NUL, is the length")
            << QByteArray("AB\0CD\0\0", 7) << 4 << QStringLiteral("AB\uFFFDC") << true;
    }
    void resultBuffer()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(bool, decoded);
        // 1025 bytes zeroed, while 1024 is passed as the buffer's size, so any row's bytes fit
        // with room to spare.
        char bytes[1025] = {};
        std::memcpy(bytes, buffer.constData(), static_cast<size_t>(buffer.size()));
        const QString read = ResultBufferText(bytes, result == -2 ? int(buffer.size()) : result, 1024);
        QCOMPARE(read, text);
        // Whether a position counts as decoded is judged on the read text with blanks trimmed, not
        // on the return value.
        QCOMPARE(!TrimBlanks(read).isEmpty(), decoded);
    }

    void resultBufferNeverReadsPastItsEnd()
    {
        // A decoder that filled every byte: a cut message (return value = size)
        // is size - 1 bytes, whatever the buffer holds after them.
        char result[1025];
        std::memset(result, 'X', sizeof result);
        QCOMPARE(ResultBufferText(result, 1024, 1024).size(), 1023);
        // A return larger than the buffer is clamped the same way as one equal to it.
        QCOMPARE(ResultBufferText(result, 5000, 1024).size(), 1023);
        // 1023 is the longest message that is not cut, so it reads whole.
        QCOMPARE(ResultBufferText(result, 1023, 1024).size(), 1023);
    }

    void positionsOutsideTheScan_data()
    {
        // A 2160 x 2970 scan; regions in pixels, cells of 100 x 100.
        QTest::addColumn<qlonglong>("left");
        QTest::addColumn<qlonglong>("top");
        QTest::addColumn<qlonglong>("width");
        QTest::addColumn<qlonglong>("height");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("touches");
        QTest::addColumn<bool>("everyPosition");
        // Each region is a 10 x 8 grid of 100 px cells, 1000 x 800 px. touches means any pixel
        // overlaps the scan; everyPosition means each cell overlaps it.
        QTest::newRow("inside") << 100LL << 100LL << 1000LL << 800LL << 8 << 10 << true << true;
        // The last column starts at 1200 + 900 = 2100 < 2160, keeping 60 px of scan.
        QTest::newRow("over the right edge by less than a cell") << 1200LL << 0LL << 1000LL << 800LL << 8 << 10 << true << true;
        // The last column starts at 1260 + 900 = 2160, the first pixel past the scan.
        QTest::newRow("last column starts at the edge") << 1260LL << 0LL << 1000LL << 800LL << 8 << 10 << true << false;
        // The first column spans -99 to 1, so one pixel lies inside.
        QTest::newRow("over the left edge by less than a cell") << -99LL << 0LL << 1000LL << 800LL << 8 << 10 << true << true;
        QTest::newRow("first column ends at the edge") << -100LL << 0LL << 1000LL << 800LL << 8 << 10 << true << false;
        // The last row starts at 2300 + 700 = 3000, past the 2970 px height.
        QTest::newRow("last row past the bottom") << 0LL << 2300LL << 1000LL << 800LL << 8 << 10 << true << false;
        QTest::newRow("first row above the top") << 0LL << -100LL << 1000LL << 800LL << 8 << 10 << true << false;
        QTest::newRow("right of the scan") << 2160LL << 0LL << 1000LL << 800LL << 8 << 10 << false << false;
        QTest::newRow("below the scan") << 0LL << 2970LL << 1000LL << 800LL << 8 << 10 << false << false;
        // Right = -1000 + 1000 = 0 is exclusive, so no pixel overlaps.
        QTest::newRow("ends where the scan starts") << -1000LL << 0LL << 1000LL << 800LL << 8 << 10 << false << false;
    }
    void positionsOutsideTheScan()
    {
        QFETCH(qlonglong, left);
        QFETCH(qlonglong, top);
        QFETCH(qlonglong, width);
        QFETCH(qlonglong, height);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, touches);
        QFETCH(bool, everyPosition);
        // Width and height become exclusive right and bottom edges.
        const BoxRegion region{left, top, left + width, top + height};
        QCOMPARE(RegionTouchesImage(2160, 2970, region), touches);
        QCOMPARE(EveryPositionTouchesImage(2160, 2970, region, rows, columns, 100, 100), everyPosition);
    }
};

// QTEST_MAIN supplies the application object and runs every private slot. The moc include is
// needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestScanGeometry)
#include "test_scan_geometry.moc"
