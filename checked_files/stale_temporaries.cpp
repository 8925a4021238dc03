/*
 * Scans a folder for entries named as our temporaries of another process, keeps those that are
 * regular files or folders owned by this effective user and whose process no longer exists, and
 * removes each with its contents. Names are collected first and removed only after the listing
 * ends, so the folder is not changed while readdir walks it. RemoveStaleTemporaries runs this on
 * the program folder and on the system temporary folder, skipping the second when both resolve to
 * the same place.
 */
#include "stale_temporaries.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temporary_names.h"
#include "tree_removal.h"

namespace {

struct DirectoryClose {
    void operator()(DIR *directory) const { ::closedir(directory); }
};

// Only "no such process" counts as gone: a process of another user (EPERM)
// is alive, and so is anything we cannot tell.
bool ProcessIsGone(pid_t pid)
{
    // Signal 0 sends nothing; it only asks whether the process exists.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int RemoveStaleTemporariesIn(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::unique_ptr<DIR, DirectoryClose> directory(::fdopendir(fd));
    if (directory == nullptr) {
        ::close(fd);
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent *entry = ::readdir(directory.get())) {
        const pid_t owner = TemporaryNameOwner(QFile::decodeName(entry->d_name));
        // Owner 0 means the name is not ours, and our own pid is alive by definition.
        if (owner <= 0 || owner == ::getpid())
            continue;
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) || status.st_uid != ::geteuid())
            continue;
        if (ProcessIsGone(owner))
            stale.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const std::string &name : stale) {
        if (RemoveTreeAt(fd, name.c_str()))
            ++removed;
    }
    return removed;
}

int RemoveStaleTemporaries(const QString &programDirectory)
{
    int removed = 0;
    if (!programDirectory.isEmpty())
        removed += RemoveStaleTemporariesIn(programDirectory);
    const QString temporary = QDir::tempPath();
    // QDir of an empty string is the current folder, so an empty programDirectory is tested on its
    // own to make sure the temporary folder is still scanned.
    if (QDir(temporary).canonicalPath() != QDir(programDirectory).canonicalPath() || programDirectory.isEmpty())
        removed += RemoveStaleTemporariesIn(temporary);
    return removed;
}
