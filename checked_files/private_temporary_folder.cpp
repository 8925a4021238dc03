/*
 * Creates a folder with mode 0700 under the system temporary folder, retrying fresh names, and
 * removes its whole tree on destruction; on failure path_ stays empty and error_ holds the
 * system's reason.
 */
#include "private_temporary_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "temporary_names.h"
#include "tree_removal.h"

PrivateTemporaryFolder::PrivateTemporaryFolder(const QString &stem)
{
    const QString parent = QDir::tempPath();
    for (int attempt = 1;; ++attempt) {
        const QString candidate = parent + QLatin1Char('/') + TemporaryName(stem);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
            path_ = candidate;
            return;
        }
        // Only a name clash earns another try, at most 100 in all.
        if (errno != EEXIST || attempt == 100) {
            error_ = qt_error_string(errno);
            return;
        }
    }
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    if (!path_.isEmpty())
        RemoveTreeAt(AT_FDCWD, QFile::encodeName(path_).constData());
}
