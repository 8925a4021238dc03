/*
 * Picks the directory the program writes to by trying to create a file in each candidate in turn,
 * and reports startup failures. ChooseProgramDirectory tries the executable's directory, then the
 * application data directory, through DirectoryIsWritable. Each accepted path passes through
 * withSeparator, so callers can append file names directly.
 */
#include "program_directory.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryFile>

#include <cstdio>

#include "settings/captions.h"

namespace {

QString withSeparator(const QString &directory)
{
    // The path is made absolute and cleaned, so a relative path and one with "x/.." parts give the
    // same form. A root such as "/" already ends in the separator and is not doubled.
    const QString clean = QDir::cleanPath(QDir(directory).absolutePath());
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

}  // namespace

bool DirectoryIsWritable(const QString &directory)
{
    if (directory.isEmpty() || !QDir().mkpath(directory))
        return false;
    // Permission bits say nothing about read-only mounts: try it.
    QTemporaryFile probe(withSeparator(directory) + QStringLiteral(".orvanta-probe-XXXXXX"));
    // The probe file is removed when it goes out of scope, so the check leaves nothing behind.
    return probe.open();
}

ProgramDirectoryChoice ChooseProgramDirectory(const QString &executableDirectory,
                                              const QString &applicationDataDirectory)
{
    ProgramDirectoryChoice choice;
    if (DirectoryIsWritable(executableDirectory)) {
        choice.Directory = withSeparator(executableDirectory);
        return choice;
    }
    if (DirectoryIsWritable(applicationDataDirectory)) {
        choice.Directory = withSeparator(applicationDataDirectory);
        return choice;
    }
    choice.Error = Captions::NoWritableProgramDirectory(executableDirectory, applicationDataDirectory);
    return choice;
}

void ReportStartupFailure(const QString &message, bool showMessageBox)
{
    std::fprintf(stderr, "Orvanta: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // The cast fails under a console-only QCoreApplication, where no message box can be shown.
    if (showMessageBox && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        QMessageBox::critical(nullptr, ApplicationTitle(), message);
}
