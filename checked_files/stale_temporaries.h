// Cleaning up after runs that ended without doing so (killed, crashed).
#pragma once

#include <QString>

// Removes temporary files and folders of ours whose writing process is gone:
// in `programDirectory` and in the system's temporary folder. Only entries
// named as ours (temporary_names.h), owned by this user and whose process no
// longer runs are removed; symbolic links are never followed.
// Returns the number of entries removed.
int RemoveStaleTemporaries(const QString &programDirectory);

// The same for one folder.
int RemoveStaleTemporariesIn(const QString &folder);
