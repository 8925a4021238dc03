// Where the program keeps the files it writes and reads beside itself.
#pragma once

#include <QString>

struct ProgramDirectoryChoice {
    QString Directory;  // with a trailing separator; empty when none is usable
    QString Error;      // why neither directory can be used
};

// True when a file can be created in `directory` (created first if missing).
bool DirectoryIsWritable(const QString &directory);

// The executable's directory when files can be written there; otherwise the
// per-user application data directory, so that an installed program still
// finds its settings; otherwise neither, with the reason.
ProgramDirectoryChoice ChooseProgramDirectory(const QString &executableDirectory,
                                              const QString &applicationDataDirectory);

// Tells the user why the program cannot go on: on standard error and, when a
// window can be shown and someone is there to answer it, in a message box.
void ReportStartupFailure(const QString &message, bool showMessageBox = true);
