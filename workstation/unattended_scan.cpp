#include "unattended_scan.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "U_QryScanner.h"
#include "scan/decoder_binding.h"
#include "twain/dudazovaza.h"

namespace {

// A flatbed scan takes a minute at most; a source that never answers must
// not hang a script forever.
constexpr int kScanTimeoutMs = 10 * 60 * 1000;

void printLine(FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

void fail(const QString &why)
{
    printLine(stderr, QStringLiteral("Orvanta: ") + why);
}

bool selectTemplate(TFrm_QryScanner &window, const QString &name)
{
    // Used for this run only: the configured template stays what it was.
    if (!window.UseTemplate(name)) {
        const auto *templates = window.findChild<QComboBox *>(QStringLiteral("Cmb_TemplateList"));
        QStringList names;
        for (int i = 0; i < templates->count(); ++i)
            if (!templates->itemText(i).trimmed().isEmpty())
                names << templates->itemText(i);
        fail(QStringLiteral("there is no template \"%1\"; the templates are: %2").arg(name, names.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

// Presses SCAN and lets the window process the source's notifications until
// the image has been handled or the source has closed without one.
bool scan(TFrm_QryScanner &window)
{
    DUdazOvaza *twain = window.TwainComponent();
    bool captured = false;
    bool gotImage = false;
    QStringList errors;
    // Connected after the window's handler, so this runs once it is done.
    const auto onCapture = QObject::connect(twain, &DUdazOvaza::OnCaptrue, [&](QObject *, const QImage *bmp) {
        captured = true;
        gotImage = bmp != nullptr && !bmp->isNull();
    });
    const auto onError = QObject::connect(twain, &DUdazOvaza::OnErrorMessage,
                                          [&](QObject *, const QString &message) { errors << message; });
    window.Btn_ReadAllClick();
    const QDeadlineTimer deadline(kScanTimeoutMs);
    while (!captured && twain->DSMOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Let the component end the transfer and close the source.
    while (twain->DSMOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(onCapture);
    QObject::disconnect(onError);

    if (gotImage)
        return true;
    QString why = captured ? QStringLiteral("the scanner delivered no image")
                           : deadline.hasExpired() ? QStringLiteral("the scanner did not answer within %1 minutes").arg(kScanTimeoutMs / 60000)
                                                   : QStringLiteral("the scan did not start");
    if (!errors.isEmpty())
        why += QStringLiteral(" (") + errors.join(QStringLiteral("; ")) + QLatin1Char(')');
    fail(why);
    return false;
}

// "Box N: D decoded, F failed" for each box of the template, from what the
// window's processing gave; false, with the reason, when it stopped.
bool summarise(const TFrm_QryScanner &window)
{
    const ScanOutcome &outcome = window.LastScan();
    if (!outcome.Succeeded()) {
        fail(Captions::BuiltIn(false).ScanFailed(outcome));
        return false;
    }
    const size_t boxes = window.findChild<QComboBox *>(QStringLiteral("Cmb_BoxCount"))->currentIndex() == 1 ? 2 : 1;
    if (outcome.Boxes.size() != boxes) {
        fail(QStringLiteral("the scanned image was not processed"));
        return false;
    }
    for (size_t box = 0; box < boxes; ++box)
        printLine(stdout, QStringLiteral("Box %1: %2 decoded, %3 failed")
                              .arg(box + 1)
                              .arg(outcome.Boxes[box].Decoded)
                              .arg(outcome.Boxes[box].Failed));
    return true;
}

}  // namespace

bool WantsUnattendedScan(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--scan") == 0)
            return true;
    return false;
}

int RunUnattendedScan(const QString &programDirectory, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scans one box rack and saves the codes read, without a window."));
    parser.addHelpOption();
    const QCommandLineOption scanOption(QStringLiteral("scan"), QStringLiteral("Scan once, save the results and exit."));
    const QCommandLineOption templateOption(QStringLiteral("template"),
                                            QStringLiteral("Box template to cut the scan with (default: the configured one)."),
                                            QStringLiteral("name"));
    const QCommandLineOption outputOption(QStringLiteral("output"),
                                          QStringLiteral("File to save the results to: .xlsx, .xls or .csv."),
                                          QStringLiteral("file"));
    parser.addOptions({scanOption, templateOption, outputOption});
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return kUnattendedUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(stdout, parser.helpText());
        return kUnattendedSaved;
    }
    if (!parser.positionalArguments().isEmpty() || parser.value(outputOption).trimmed().isEmpty()) {
        fail(QStringLiteral("usage: Orvanta --scan [--template NAME] --output FILE"));
        return kUnattendedUsage;
    }
    const QString output = QFileInfo(parser.value(outputOption)).absoluteFilePath();

    TFrm_QryScanner window(programDirectory);
    window.SetUnattended(true);
    window.show();
    if (window.StartFailed())
        return kUnattendedFailed;
    if (!window.DecoderError().isEmpty()) {
        fail(QStringLiteral("the decoder library %1 could not be loaded: %2")
                 .arg(programDirectory + QString::fromLatin1(kDecoderLibraryFile), window.DecoderError()));
        return kUnattendedFailed;
    }
    if (parser.isSet(templateOption) && !selectTemplate(window, parser.value(templateOption)))
        return kUnattendedFailed;
    if (!scan(window) || !summarise(window))
        return kUnattendedFailed;
    try {
        window.ExportResults(output);
    } catch (const std::exception &error) {
        fail(QStringLiteral("the results were not saved: ") + QString::fromStdString(error.what()));
        return kUnattendedFailed;
    }
    printLine(stdout, QStringLiteral("Saved: ") + output);
    return kUnattendedSaved;
}
