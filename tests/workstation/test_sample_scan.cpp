// The workstation's whole job on the bundled sample scan: SCAN through the
// real data source manager, whose virtual flatbed serves the sample scan by
// default, and the real decoder; every text read must be the ground truth's.
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include <map>

#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "sample_scan_truth.h"
#include "scan_test_support.h"

class TestSampleScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        truth = readTruth(QStringLiteral(SAMPLE_SCAN_TRUTH));
        QCOMPARE(int(truth.size()), 196);
        // The flatbed's own default picture, not one named for the test.
        qunsetenv("ORVANTA_FLATBED_IMAGE");
        bench = std::make_unique<ScanBench>();
        // The operator picks the sample's template.
        auto *templates = bench->get<QComboBox>("Cmb_TemplateList");
        const int rack = templates->findText(QStringLiteral("Rack100-96"));
        QVERIFY(rack > 0);
        templates->setCurrentIndex(rack);
        emit templates->activated(rack);
        QVERIFY(bench->scan());
    }

    void cleanupTestCase() { bench.reset(); }

    void everyTextReadIsTheTruth_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("positions");
        QTest::newRow("box 1, 10 x 10") << 1 << "SG" << 100;
        QTest::newRow("box 2, 8 x 12") << 2 << "SG_Box2" << 96;
    }

    void everyTextReadIsTheTruth()
    {
        QFETCH(int, box);
        QFETCH(QString, grid);
        QFETCH(int, positions);
        const auto *table = bench->get<QTableWidget>(grid.toLatin1().constData());
        QCOMPARE(table->rowCount(), positions);
        int codes = 0;
        int read = 0;
        QStringList decoded;
        for (int n = 1; n <= positions; ++n) {
            const Truth &expected = truth.at({box, n});
            QCOMPARE(table->item(n - 1, 0)->text(), QString::number(n));
            QCOMPARE(table->item(n - 1, 1)->text(), QString::number(n));
            const QString text = table->item(n - 1, 2)->text();
            codes += expected.kind == QLatin1String("code");
            if (text.isEmpty())
                continue;
            // Position 1 is the top-right cell, numbers run right to left:
            // a text at the wrong number would not be that position's.
            QVERIFY2(text == expected.text,
                     qPrintable(QStringLiteral("box %1 position %2: read %3, is %4").arg(box).arg(n).arg(text, expected.text)));
            ++read;
            decoded << QString::number(n);
        }
        const QString hint = bench->get<QLabel>(box == 1 ? "Lbl_Hint" : "Lbl_HintBox2")->text();
        QCOMPARE(hint, QStringLiteral("%1/%2").arg(read).arg(positions - read));
        const auto *diagram = bench->get<TRkBoxCDB>(box == 1 ? "RkBoxCDB" : "RkBoxCDB_Box2");
        QCOMPARE(diagram->CellCount(), positions);
        QStringList marked;
        for (int i = 0; i < diagram->CellCount(); ++i)
            if (diagram->Cell(i).Marked)
                marked << diagram->Cell(i).Name;
        QCOMPARE(marked, decoded);
        qInfo("box %d: %d of %d positions read, %d of them with a readable code", box, read, positions, codes);
        // A floor far under today's rate: a guard against a broken cut, not a speed or accuracy target.
        QVERIFY(read >= codes * 8 / 10);
    }

    void wholeScanAndStatusShown()
    {
        QCOMPARE(bench->get<TImage>("Img_Scanner")->Picture().size(), QSize(2160, 2970));
        QCOMPARE(bench->get<TImage>("Img_Square")->Picture().size(), QSize(1250, 1250));
        QCOMPARE(bench->get<TImage>("Img_Rectangle")->Picture().size(), QSize(1040, 710));
        QCOMPARE(bench->get<QLabel>("RSP_Hint")->text(), bench->get<QLabel>("Lbl_Hint")->text());
        QCOMPARE(bench->leftoverBitmaps(), QStringList());
    }

private:
    std::map<std::pair<int, int>, Truth> truth;
    std::unique_ptr<ScanBench> bench;
};

QTEST_MAIN(TestSampleScan)
#include "test_sample_scan.moc"
