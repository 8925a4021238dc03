// The workstation's job driven from a script: one scan with a chosen
// template, the same processing and the same export as SAVE AS, with no
// window for anyone to answer and a one-line summary per box.
#pragma once

#include <QString>
#include <QStringList>

// Exit codes of the unattended run.
enum UnattendedExit { kUnattendedSaved = 0, kUnattendedFailed = 1, kUnattendedUsage = 2 };

// True when the command line asks for an unattended run. Read before the
// application object exists, so that no display is needed.
bool WantsUnattendedScan(int argc, char **argv);

// Scans, processes and saves; reports on standard output and standard error.
int RunUnattendedScan(const QString &programDirectory, const QStringList &arguments);
