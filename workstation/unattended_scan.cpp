/*
 * Runs one scan from a script without a window: it parses the command line, checks the settings
 * file and the decoder library, picks a template as the window would, drives a ScanJob through the
 * acquisition component, prints one count line per box and saves through ExportResults in the
 * shape SAVE AS uses. Each failure is printed to standard error and ends the run with
 * kUnattendedUsage for a bad command line, else kUnattendedFailed. The steps run in order because
 * each one needs what the one before it set up, so the settings are read only after
 * PrepareInstallation.
 */
#include "unattended_scan.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "export/results_export.h"
#include "installation.h"
#include "program_directory.h"
#include "scan/scan_job.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"
#include "twain/dudazovaza.h"

namespace {

// A flatbed scan takes a minute at most; a source that never answers must
// not hang a script forever.
constexpr int kScanTimeoutMs = 10 * 60 * 1000;

void printLine(FILE *stream, const QString &line)
{
    // Flushed at once, so that lines on standard output and standard error keep the order they
    // were printed in.
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

void fail(const QString &why)
{
    printLine(stderr, QStringLiteral("Orvanta: ") + why);
}

// The template the window would use: the one asked for, else the configured
// one, else the default; names match in any letter case and the blank name
// is the default template. False, with the reason, for an unknown name.
bool chooseTemplate(const TemplateStore &templates, const Settings &settings, const QCommandLineParser &parser,
                    const QCommandLineOption &templateOption, QString &name)
{
    // With --template the wanted name is the option's value; without it, the configured default
    // template's name.
    const QStringList names = templates.Names();
    const bool asked = parser.isSet(templateOption);
    const QString wanted = asked ? parser.value(templateOption) : settings.DefaultTemplateDesc();
    name.clear();
    for (const QString &candidate : names) {
        if (QString::compare(candidate, wanted, Qt::CaseInsensitive) == 0) {
            name = candidate;
            return true;
        }
    }
    // If nothing matched and no template was asked for, or the asked name is blank, name stays
    // cleared, which is the default template. For example, a configured name that was since
    // deleted falls back to the default instead of failing.
    if (!asked || wanted.isEmpty())
        return true;
    fail(QStringLiteral("there is no template \"%1\"; the templates are: %2").arg(wanted, names.join(QStringLiteral(", "))));
    return false;
}

// What SAVE AS saves after this scan in the window: each box's grid, its
// information captions with nothing typed, its page caption.
ResultsExport resultsOf(const ScanResult &scan, const Captions &captions, int boxCount, bool merge)
{
    ResultsExport results;
    results.BoxCount = boxCount;
    results.Merge = merge;
    // Both boxes are always filled, even when boxCount is 1; a box without a result gets an empty
    // BoxResult, so its grid still carries its headers.
    for (int box = 1; box <= 2; ++box) {
        const BoxResult *result = scan.Box(box);
        BoxExport &exported = results.Boxes[static_cast<size_t>(box - 1)];
        exported.Grid = GridTextOf(captions.GridHeaders(box), result != nullptr ? *result : BoxResult{});
        const std::array<QString, 4> information = captions.BoxInformationCaptions(box);
        // Only the captions are set; the typed values stay empty, as when nobody typed anything in
        // the window.
        for (size_t k = 0; k < information.size(); ++k)
            exported.Information[k].caption = information[k];
        exported.PageCaption = captions.BoxPageCaption(box);
    }
    return results;
}

}  // namespace

bool WantsUnattendedScan(int argc, char **argv)
{
    // Starts at 1 to skip the program name, and matches only the exact word, so "--scan=yes" does
    // not count.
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
    // Fails on an unknown option or on an option given without its value.
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return kUnattendedUsage;
    }
    // Help ends the run with the success code.
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(stdout, parser.helpText());
        return kUnattendedSaved;
    }
    // An output file is required, and stray positional arguments count as a usage error.
    if (!parser.positionalArguments().isEmpty() || parser.value(outputOption).trimmed().isEmpty()) {
        fail(QStringLiteral("usage: Orvanta --scan [--template NAME] --output FILE"));
        return kUnattendedUsage;
    }
    // Made absolute so that the final "Saved:" line names the file in full.
    const QString output = QFileInfo(parser.value(outputOption)).absoluteFilePath();

    const Installation installation = PrepareInstallation(programDirectory);
    // Without its settings file the program cannot keep templates.
    if (!QFileInfo(installation.ConfigPath()).isFile()) {
        // The false shows no message box, as the window does when it runs unattended.
        ReportStartupFailure(Captions::SettingsFileUnwritable(installation.ConfigPath()), false);
        return kUnattendedFailed;
    }
    if (!installation.DecoderError.isEmpty()) {
        fail(QStringLiteral("the decoder library %1 could not be loaded: %2")
                 .arg(installation.DecoderPath(), installation.DecoderError));
        return kUnattendedFailed;
    }
    Settings settings(installation.ConfigPath());
    TemplateStore templates(settings);
    templates.Load();
    const Captions captions(settings.Language(), installation.CaptionsPath());
    // Used for this run only: the configured template stays what it was.
    QString templateName;
    // chooseTemplate has already printed the reason.
    if (!chooseTemplate(templates, settings, parser, templateOption, templateName))
        return kUnattendedFailed;

    ScanRequest request;
    request.TemplateName = templateName.trimmed();
    request.Values = templates.Read(templateName);
    // Any value other than "1" means two boxes: " 1 " gives 1, while "3" or a blank gives 2. The
    // count is written back so that the template values agree with the request.
    request.BoxCount = request.Values[kBoxCountKey].trimmed() == QLatin1String("1") ? 1 : 2;
    request.Values[kBoxCountKey] = QString::number(request.BoxCount);
    request.BoxCaptions = {captions.BoxPageCaption(1), captions.BoxPageCaption(2)};
    request.Source = settings.ScannerId();

    // The source's notifications need an object to arrive at, not a window.
    QObject host;
    // Declared after host, so it is destroyed first and removes itself from host's children; host
    // never deletes an object on the stack.
    DUdazOvaza twain(&host);
    ScanJob job(&twain, request);
    ScanObserver quiet;
    // False when the job could not run to the end, for example when the timeout passes; the job
    // keeps the reason in Error().
    if (!job.Run(kScanTimeoutMs, quiet)) {
        fail(job.Error());
        return kUnattendedFailed;
    }
    const ScanOutcome &outcome = job.Outcome();
    if (!outcome.Succeeded()) {
        // The built-in texts are used here, not the configured language's captions.
        fail(Captions::BuiltIn(false).ScanFailed(outcome));
        return kUnattendedFailed;
    }
    // Boxes are numbered from 1 for the reader.
    for (size_t box = 0; box < outcome.Boxes.size(); ++box)
        printLine(stdout, QStringLiteral("Box %1: %2 decoded, %3 failed")
                              .arg(box + 1)
                              .arg(outcome.Boxes[box].Decoded)
                              .arg(outcome.Boxes[box].Failed));
    // An export failure arrives as an exception and is turned into a failure exit instead of
    // ending the program.
    try {
        ExportResults(resultsOf(job.Result(), captions, request.BoxCount, settings.MergeExport()), output);
    } catch (const std::exception &error) {
        fail(QStringLiteral("the results were not saved: ") + QString::fromStdString(error.what()));
        return kUnattendedFailed;
    }
    printLine(stdout, QStringLiteral("Saved: ") + output);
    return kUnattendedSaved;
}
