#include "program_directory.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryFile>

#include <cstdio>

#include "U_QryScanner.h"

namespace {

QString withSeparator(const QString &directory)
{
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
    choice.Error = QStringLiteral(
                       "程序无法启动：程序目录 %1 与用户数据目录 %2 均不可写入。\n"
                       "The program cannot start: neither the program directory %1 nor "
                       "the user data directory %2 can be written.")
                       .arg(QDir::toNativeSeparators(executableDirectory),
                            QDir::toNativeSeparators(applicationDataDirectory.isEmpty()
                                                         ? QStringLiteral("(none)")
                                                         : applicationDataDirectory));
    return choice;
}

void ReportStartupFailure(const QString &message, bool showMessageBox)
{
    std::fprintf(stderr, "Orvanta: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    if (showMessageBox && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        QMessageBox::critical(nullptr, ApplicationTitle(), message);
}
