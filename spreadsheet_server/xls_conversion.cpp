/*
 * Produces an .xls file in four steps: it writes the workbook as .xlsx into a private temporary
 * folder, runs LibreOffice headless to convert it, checks the result, and hands the resulting
 * bytes to a DestinationFile. The cheap checks run first. The soffice lookup and the grid-fit
 * check come before the destination is opened, and the destination check comes before any
 * temporary folder or process is made. Failures after that throw CannotWrite naming the
 * destination, and only the final Save replaces an existing file.
 */
#include "xls_conversion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>

#include <unistd.h>

#include "destination_file.h"
#include "private_temporary_folder.h"
#include "xlsx_file.h"

namespace {

using spreadsheet::Workbook;

// The older format's grid; CheckFitsXls refuses rows and columns beyond these.
constexpr int kXlsRows = 65536;
constexpr int kXlsColumns = 256;
// The time limit for one whole conversion, including LibreOffice's start-up with a fresh profile.
constexpr int kConversionSeconds = 180;
// Compared with the start of the converted file to confirm that LibreOffice produced an Excel
// 97-2003 file and not some other output.
const QByteArray kOle2Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// The conversion would drop what lies outside the older format's grid without
// a word, so such a workbook is refused instead.
void CheckFitsXls(const Workbook &book, const QString &destination)
{
    for (const spreadsheet::Sheet &sheet : book.Sheets()) {
        for (const auto &[column, settings] : sheet.columns) {
            // A column counts as used when it has a width, a format or any cell. An entry left
            // empty after its cells were cleared is ignored.
            const bool used = settings.width.has_value() || !settings.numberFormat.isEmpty() || !settings.cells.empty();
            QString beyond;
            // Only the column's highest row, the map's last key, needs checking. Example: a format
            // set on column 300 alone is refused as "column 300", while cells up to row 65536 in
            // column 256 pass.
            if (used && column > kXlsColumns)
                beyond = QStringLiteral("column %1").arg(column);
            else if (!settings.cells.empty() && settings.cells.rbegin()->first > kXlsRows)
                beyond = QStringLiteral("row %1").arg(settings.cells.rbegin()->first);
            if (!beyond.isEmpty())
                throw CannotWrite(destination, QStringLiteral("Excel 97-2003 files hold %1 rows and %2 columns, "
                                                              "but sheet \"%3\" uses %4")
                                                   .arg(kXlsRows)
                                                   .arg(kXlsColumns)
                                                   .arg(sheet.name, beyond));
        }
    }
}

QString Shortened(const QByteArray &output)
{
    const QString text = QString::fromLocal8Bit(output).trimmed();
    // Output longer than 600 characters is cut to 600 plus "...", which keeps error messages to a
    // bounded size.
    return text.size() > 600 ? text.left(600) + QStringLiteral("...") : text;
}

// Runs soffice to convert `xlsx` into `outDir`, with a profile of its own in
// `profileDir` so that neither a running LibreOffice nor the user's settings
// take part. Returns what it printed.
QString Convert(const QString &soffice, const QString &xlsx, const QString &outDir, const QString &profileDir,
                const QString &destination)
{
    QProcess process;
    process.setProgram(soffice);
    process.setArguments(
        {QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("-env:UserInstallation=") + QString::fromUtf8(QUrl::fromLocalFile(profileDir).toEncoded()),
         QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), outDir, xlsx});
    process.setWorkingDirectory(outDir);
    // Errors and normal output arrive merged for the message, and standard input comes from the
    // null device, so soffice never waits on input.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own: soffice runs the office in a child process, which
    // has to go too when the conversion is given up.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted())
        throw CannotWrite(
            destination,
            QStringLiteral("LibreOffice (%1) could not be started: %2").arg(soffice, process.errorString()));
    if (!process.waitForFinished(kConversionSeconds * 1000)) {
        // The child made itself leader of a new group, so its pid is the group id, and the
        // negative value reaches the office process too.
        const auto group = static_cast<pid_t>(process.processId());
        if (group > 0)
            ::kill(-group, SIGKILL);
        // Waits again so that the killed process is reaped before the error is thrown.
        process.waitForFinished();
        throw CannotWrite(destination, QStringLiteral("LibreOffice did not finish the conversion to .xls "
                                                      "within %1 seconds")
                                           .arg(kConversionSeconds));
    }
    const QString output = Shortened(process.readAll());
    // A crash or any nonzero exit code counts as failure, and the shortened output goes into the
    // message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw CannotWrite(destination, QStringLiteral("LibreOffice failed to convert the workbook to .xls "
                                                      "(exit code %1): %2")
                                           .arg(process.exitCode())
                                           .arg(output));
    return output;
}

}  // namespace

void SaveXlsFile(const Workbook &book, const QString &destination)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Checked before anything is created, so a missing LibreOffice leaves no temporary file beside
    // the destination.
    if (soffice.isEmpty())
        throw AutomationError(QStringLiteral("Cannot write .xls files: LibreOffice (soffice) is not installed"));
    CheckFitsXls(book, destination);
    // Opened before the conversion, so an unwritable destination fails before LibreOffice runs.
    DestinationFile file(destination);

    // Named with our pid, so that a folder left by a killed run is found
    // and removed at the next start.
    const PrivateTemporaryFolder work(QStringLiteral("Orvanta-xls"));
    if (!work.IsValid())
        throw CannotWrite(destination,
                          QStringLiteral("no private temporary folder for the conversion: %1").arg(work.ErrorString()));
    const QString xlsx = work.FilePath(QStringLiteral("workbook.xlsx"));
    const QString outDir = work.FilePath(QStringLiteral("out"));
    // LibreOffice writes into a folder of its own inside the work folder, apart from the input
    // workbook.xlsx and the profile.
    if (!QDir().mkdir(outDir))
        throw CannotWrite(destination, QStringLiteral("no private temporary folder for the conversion"));
    // The .xlsx is written inside the private folder; destination is passed only for the error
    // messages.
    WriteXlsxContent(book, xlsx, destination);
    const QString output = Convert(soffice, xlsx, outDir, work.FilePath(QStringLiteral("profile")), destination);

    // LibreOffice names its output after the input file, so workbook.xlsx becomes workbook.xls.
    const QString converted = outDir + QStringLiteral("/workbook.xls");
    if (!QFile::exists(converted))
        throw CannotWrite(destination, QStringLiteral("LibreOffice produced no .xls file: %1").arg(output));
    const QByteArray bytes = ReadWrittenFile(converted, destination);
    if (!bytes.startsWith(kOle2Signature))
        throw CannotWrite(destination, QStringLiteral("LibreOffice produced no Excel 97-2003 file"));
    // Only now is the destination replaced, so every earlier failure leaves it as it was.
    file.Save(bytes);
}
