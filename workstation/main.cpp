// Orvanta: the scanning workstation.
#include <QApplication>
#include <QStandardPaths>

#include "window/U_QryScanner.h"
#include "program_directory.h"
#include "unattended_scan.h"

int main(int argc, char *argv[])
{
    // A scripted run shows no window, so it needs no display either.
    const bool unattended = WantsUnattendedScan(argc, argv);
    if (unattended && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    // Names the per-user data directory; the title the operator sees is the
    // window's.
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));

    // Floating-point exceptions need no masking here: x86-64 computes with
    // SSE, where all of them are masked by default, in this program and in
    // the decoder alike.

    const ProgramDirectoryChoice directory = ChooseProgramDirectory(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (directory.Directory.isEmpty()) {
        ReportStartupFailure(directory.Error, !unattended);
        return 1;
    }
    if (unattended)
        return RunUnattendedScan(directory.Directory, QCoreApplication::arguments());

    TFrm_QryScanner Frm_QryScanner(directory.Directory);
    Frm_QryScanner.show();
    if (Frm_QryScanner.StartFailed())
        return 1;
    return application.exec();
}
