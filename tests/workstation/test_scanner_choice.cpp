// Choosing the scanner: the installed sources listed on the configuration
// page, and a picked source saved as ScannerID.
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "window/U_QryScanner.h"
#include "ini_file.h"
#include "workstation_test_support.h"

// Qt Test case that builds the scanner-choice window over a copy of the shipped Config.ini, with
// the ScannerID line rewritten for each row. It checks the listed sources and which one is
// preselected, then clicks a source and expects the pick in the edit box, in ScannerName() and in
// the file on disk.
class TestScannerChoice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only the virtual flatbed: no SANE devices, and our own manager settings.
        QVERIFY(saneConfig.isValid() && settings.isValid());
        // These are set once in initTestCase, so every row's window sees the same environment; the
        // two directories are members and last until the whole case ends.
        qputenv("SANE_CONFIG_DIR", saneConfig.path().toLocal8Bit());
        qputenv("ORVANTA_TWAIN_SETTINGS", settings.filePath("twain.ini").toLocal8Bit());
    }

    void listsSourcesAndSavesThePick_data()
    {
        QTest::addColumn<QByteArray>("scannerLine");
        QTest::addColumn<QString>("selected");
        // All three rows expect "Virtual Flatbed", the first listed item, whether ScannerID is
        // blank, names a scanner that is not listed, or names a listed one.
        QTest::newRow("no scanner yet") << QByteArray("ScannerID=") << QStringLiteral("Virtual Flatbed");
        QTest::newRow("unknown scanner") << QByteArray("ScannerID=Gone 3000") << QStringLiteral("Virtual Flatbed");
        QTest::newRow("known scanner") << QByteArray("ScannerID=Virtual Flatbed") << QStringLiteral("Virtual Flatbed");
    }

    void listsSourcesAndSavesThePick()
    {
        QFETCH(QByteArray, scannerLine);
        QFETCH(QString, selected);
        QTemporaryDir dir;
        QByteArray config = readBytes(shippedFile("Config.ini"));
        const qsizetype at = config.indexOf("ScannerID=");
        QVERIFY(at >= 0);
        // Swaps only the text from "ScannerID=" up to that line's CRLF, so the line ending and the
        // rest of the file stay as shipped; for example "ScannerID=CanoScan 9000F" becomes
        // "ScannerID=Gone 3000".
        config.replace(at, config.indexOf("\r\n", at) - at, scannerLine);
        writeBytes(dir.filePath("Config.ini"), config);

        TFrm_QryScanner window(dir.path());
        window.show();
        auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PC"));
        auto *list = window.findChild<QListWidget *>(QStringLiteral("ListSources"));
        QVERIFY(pages && list);
        // The configuration page is made visible and then current, as a user would reach it; the
        // list is inspected only after that.
        pages->setTabVisible(pages->indexOf(window.findChild<QWidget *>(QStringLiteral("TS_ScannerConfig"))), true);
        pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("TS_ScannerConfig")));
        QVERIFY(list->count() >= 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Virtual Flatbed"));
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(), selected);

        // The same list on a second visit.
        const int count = list->count();
        // Leaving for page 0 and coming back must not append the sources again; the count compare
        // catches duplicates.
        pages->setCurrentIndex(0);
        pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("TS_ScannerConfig")));
        QCOMPARE(list->count(), count);

        const QRect cell = list->visualItemRect(list->item(0));
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and takes
        // the real mouse path rather than setCurrentItem.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("Edt_DefaultDevice"))->text(),
                 QStringLiteral("Virtual Flatbed"));
        QCOMPARE(window.ScannerName(), QStringLiteral("Virtual Flatbed"));
        // A fresh IniFile reads the file back, proving the pick was written to disk and not only
        // held by the window.
        QCOMPARE(IniFile(dir.filePath("Config.ini")).ReadString(QStringLiteral("BasicConfig"), QStringLiteral("ScannerID"), QString()),
                 QStringLiteral("Virtual Flatbed"));
    }

private:
    QTemporaryDir saneConfig;
    QTemporaryDir settings;
};

QTEST_MAIN(TestScannerChoice)
#include "test_scanner_choice.moc"
