/*
 * Deletes a named entry of an open folder descriptor, recursing into folders: each folder's names
 * are read in full, each child is removed through that folder's own descriptor, and the folder
 * itself is removed only once all children are gone. Stat and open never follow links, so a link
 * is unlinked rather than entered.
 */
#include "tree_removal.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirectoryClose {
    void operator()(DIR *directory) const { ::closedir(directory); }
};

}  // namespace

bool RemoveTreeAt(int parentFd, const char *name, int depthLimit)
{
    struct stat status {};
    if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    if (depthLimit <= 0) {
        errno = ELOOP;
        return false;
    }
    // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::unique_ptr<DIR, DirectoryClose> directory(::fdopendir(fd));
    if (directory == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::vector<std::string> entries;
    while (const dirent *entry = ::readdir(directory.get())) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            entries.push_back(entryName);
    }
    bool removed = true;
    int firstError = 0;
    for (const std::string &entry : entries) {
        // Keeps going after a failure so that as much as possible goes, but reports the errno of
        // the first failure.
        if (!RemoveTreeAt(fd, entry.c_str(), depthLimit - 1) && removed) {
            removed = false;
            firstError = errno;
        }
    }
    if (!removed) {
        errno = firstError;
        return false;
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}
