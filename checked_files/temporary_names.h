// The names of our temporary files and folders: "<stem>.<pid>.orvanta-tmp-<6
// letters or digits>" (a QTemporaryDir template ending in
// ".<pid>.orvanta-tmp-XXXXXX" makes such names too). The process id tells a
// leftover of a killed run from the file of a live one; the marker tells our
// files from anyone else's.
#pragma once

#include <QString>

#include <sys/types.h>

// A fresh name for a temporary of this process; `stem` says what it is for.
QString TemporaryName(const QString &stem);

// The id of the process that named `fileName` (a name without folder), or 0
// when the name is not one of ours.
pid_t TemporaryNameOwner(const QString &fileName);
