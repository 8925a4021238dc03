// Filling the small file system that on_full_filesystem.sh mounts, for tests
// of what a write does on a full disk.
#pragma once

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

// The directory of the private tmpfs, or empty when the test runs without one.
inline std::string fullFileSystemDirectory()
{
    const char *directory = std::getenv("ORVANTA_FULL_FS");
    return directory != nullptr ? std::string(directory) : std::string();
}

// Takes every free byte of the file system holding `directory` with one
// filler file, so that the next write of data fails with ENOSPC. Returns false
// when the file system did not fill up.
inline bool fillFileSystem(const std::string &directory)
{
    const std::string path = directory + "/.filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[65536] = {};
    bool full = false;
    // Large blocks first, then single bytes for the tail of the last page.
    for (size_t chunk : {sizeof block, size_t{1}}) {
        for (;;) {
            const ssize_t written = ::write(fd, block, chunk);
            if (written <= 0) {
                full = true;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

}  // namespace testing_support
