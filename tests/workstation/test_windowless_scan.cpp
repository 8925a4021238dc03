// The scan as data, with no window: a scan job on the bundled sample scan
// through the real data source manager and decoder, and the unattended
// command, which must not make a single widget.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <map>

#include "installation.h"
#include "sample_scan_truth.h"
#include "scan/scan_job.h"
#include "settings/settings.h"
#include "settings/template_store.h"
#include "twain/dudazovaza.h"
#include "unattended_scan.h"
#include "workstation_test_support.h"

namespace {

// Counts every event any widget receives: a widget that exists for a moment
// of event processing is seen.
class WidgetWatch : public QObject {
public:
    int widgetEvents = 0;
    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (watched->isWidgetType())
            ++widgetEvents;
        return false;
    }
};

// The shipped settings with the flatbed as scanner and the sample's template.
void installSampleSettings(const QString &programDirectory)
{
    QByteArray config = readBytes(shippedFile("Config.ini"));
    for (const auto &[key, value] : {std::pair{QByteArray("ScannerID="), QByteArray("Virtual Flatbed")},
                                     std::pair{QByteArray("DefaultTemplateDesc="), QByteArray("Rack100-96")}}) {
        const qsizetype at = config.indexOf(key) + key.size();
        config.replace(at, config.indexOf("\r\n", at) - at, value);
    }
    if (!writeBytes(programDirectory + QStringLiteral("/Config.ini"), config))
        qFatal("cannot write Config.ini");
}

}  // namespace

class TestWindowlessScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The truth is keyed by (box, position); 196 is the 100 positions of the 10 x 10 box plus
        // the 96 of the 8 x 12 box.
        truth = readTruth(QStringLiteral(SAMPLE_SCAN_TRUTH));
        QCOMPARE(int(truth.size()), 196);
        // Each QTemporaryDir is created when the test object is constructed, and isValid is false
        // if that failed.
        QVERIFY(programDir.isValid() && managerDir.isValid());
        // Points the data source manager at an empty directory of its own and at a settings file
        // whose Sane section is disabled, so the test does not depend on the host's configuration.
        qputenv("SANE_CONFIG_DIR", managerDir.path().toLocal8Bit());
        const QString manager = managerDir.filePath(QStringLiteral("twain.ini"));
        QVERIFY(writeBytes(manager, "[Sane]\nEnabled=false\n"));
        qputenv("ORVANTA_TWAIN_SETTINGS", manager.toLocal8Bit());
        // Removes the variable for the whole run, so a value set in the caller's environment does
        // not reach the scan.
        qunsetenv("ORVANTA_FLATBED_IMAGE");
        // Both tests read this Config.ini, so it is written once here, before any test slot runs.
        installSampleSettings(programDir.path());
    }

    // Every position of both boxes comes back as data: where it lies in the
    // scan, what it read, and the counts the command prints.
    void scanJobGivesEveryPositionAsData()
    {
        const Installation installation = PrepareInstallation(programDir.path());
        // A non-empty DecoderError becomes the failure message.
        QVERIFY2(installation.DecoderError.isEmpty(), qPrintable(installation.DecoderError));
        Settings settings(installation.ConfigPath());
        TemplateStore templates(settings);
        templates.Load();
        ScanRequest request;
        request.TemplateName = QStringLiteral("Rack100-96");
        // The values come from the store loaded just above, for the same template name the request
        // carries.
        request.Values = templates.Read(request.TemplateName);
        request.BoxCount = 2;
        request.BoxCaptions = {QStringLiteral("Box 1"), QStringLiteral("Box 2")};
        request.Source = QStringLiteral("Virtual Flatbed");

        QObject host;
        // The data source object is parented to host, so it is destroyed when host goes out of
        // scope at the end of this test.
        DUdazOvaza twain(&host);
        ScanJob job(&twain, request);
        ScanObserver quiet;
        // On failure the job's own error text is printed.
        QVERIFY2(job.Run(120000, quiet), qPrintable(job.Error()));
        QVERIFY(job.Outcome().Succeeded());

        const ScanResult &scan = job.Result();
        QCOMPARE(scan.TemplateName, QStringLiteral("Rack100-96"));
        QCOMPARE(scan.Source, QStringLiteral("Virtual Flatbed"));
        QVERIFY(!scan.ImageSize.isEmpty());
        QCOMPARE(int(scan.Boxes.size()), 2);
        const QRect picture(QPoint(0, 0), scan.ImageSize);
        // These shapes are the template's boxes: 10 x 10 and 8 x 12, giving 100 + 96 positions,
        // matching the truth's 196.
        const struct {
            int box, rows, columns;
        } shapes[] = {{1, 10, 10}, {2, 8, 12}};
        for (const auto &shape : shapes) {
            // Boxes are numbered from 1 but stored from index 0.
            const BoxResult &box = scan.Boxes[static_cast<size_t>(shape.box - 1)];
            QCOMPARE(box.Box, shape.box);
            QCOMPARE(box.Caption, request.BoxCaptions[static_cast<size_t>(shape.box - 1)]);
            QCOMPARE(box.Rows, shape.rows);
            QCOMPARE(box.Columns, shape.columns);
            QCOMPARE(int(box.Positions.size()), shape.rows * shape.columns);
            // The box image has the size of its region, so it is the region cut out of the scan.
            QCOMPARE(box.Image.size(), box.Region.size());
            const BoxCounts counts = box.Counts();
            // Each position counts as either decoded or failed, so together they must cover the
            // grid.
            QCOMPARE(counts.Decoded + counts.Failed, shape.rows * shape.columns);
            // The job's outcome and the box result must agree on the decoded count.
            QCOMPARE(job.Outcome().Boxes[static_cast<size_t>(shape.box - 1)].Decoded, counts.Decoded);
            for (const PositionResult &position : box.Positions) {
                const QString where = QStringLiteral("box %1 position %2").arg(shape.box).arg(position.Number);
                // Cells are the box's size over the counts, rounded: the last may reach past it.
                QVERIFY2(picture.intersects(position.Cell) && box.Region.intersects(position.Cell), qPrintable(where));
                QCOMPARE(position.Cell.size(), box.Positions.front().Cell.size());
                // For example, box 2 at row 1, column 3 gives 1 * 12 + 3 + 1 = 16.
                QCOMPARE(position.Number, position.Row * shape.columns + position.Column + 1);
                QVERIFY2(position.Outcome != PositionOutcome::NotProcessed, qPrintable(where));
                // Only decoded positions are checked against the truth; map::at throws if the
                // truth lacks the key.
                if (position.Decoded())
                    QCOMPARE(position.Text, truth.at({shape.box, position.Number}).text);
            }
        }
    }

    void unattendedCommandMakesNoWidget()
    {
        WidgetWatch watch;
        // A filter installed on the application object sees events sent to every object, widgets
        // included.
        qApp->installEventFilter(&watch);
        const QString output = programDir.filePath(QStringLiteral("results.csv"));
        // The argument list starts with the program name, as argv would.
        const int status = RunUnattendedScan(programDir.path(), {QStringLiteral("Orvanta"), QStringLiteral("--scan"),
                                                                 QStringLiteral("--output"), output});
        qApp->removeEventFilter(&watch);
        QCOMPARE(status, int(kUnattendedSaved));
        QVERIFY(QFile::exists(output));
        // Both checks are needed: allWidgets shows only what is left at the end, while the filter
        // also catches a widget that was created and destroyed during the run.
        QCOMPARE(QApplication::allWidgets().size(), 0);
        QCOMPARE(watch.widgetEvents, 0);
    }

private:
    QTemporaryDir programDir;
    QTemporaryDir managerDir;
    // Keyed by (box number, position number), as read from SAMPLE_SCAN_TRUTH.
    std::map<std::pair<int, int>, Truth> truth;
};

// QTEST_MAIN supplies main, constructs the application object that qApp refers to, and runs the
// slots in order.
QTEST_MAIN(TestWindowlessScan)
#include "test_windowless_scan.moc"
