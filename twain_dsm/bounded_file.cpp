/*
 * Opens the path once without blocking, then checks through that same descriptor that it is a
 * regular file no larger than the bound. It then reads to end of file into a buffer sized from
 * fstat, which grows only up to one byte past the bound. A FileDescriptor closes the descriptor on
 * every return, and failed() builds each fault result with empty bytes.
 */
#include "bounded_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it when the scope ends, so every early return of ReadRegularFile
// releases it; copying is deleted so it is never closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

FileBytes failed(FileReadFault fault)
{
    FileBytes result;
    result.fault = fault;
    return result;
}

}  // namespace

FileBytes ReadRegularFile(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return failed(FileReadFault::Missing);
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; for a regular file it changes nothing.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // errno is read straight after open fails: a missing file or path directory is Missing, any
    // other refusal Unreadable.
    if (file.get() < 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? FileReadFault::Missing : FileReadFault::Unreadable);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return failed(FileReadFault::Unreadable);
    if (!S_ISREG(status.st_mode))
        return failed(FileReadFault::NotRegularFile);
    if (status.st_size > maxBytes)
        return failed(FileReadFault::TooLarge);

    FileBytes result;
    // One byte beyond the bound tells a file that grew since fstat.
    result.bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        // When the buffer is full and already holds more than maxBytes, the file is too large;
        // otherwise the buffer doubles, capped at maxBytes + 1. With st_size 10 and maxBytes 100
        // it goes 11, 22, 44, 88, 101, and filling 101 bytes gives TooLarge.
        if (filled == result.bytes.size()) {
            if (filled > maxBytes)
                return failed(FileReadFault::TooLarge);
            result.bytes.resize(std::min<qsizetype>(result.bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(file.get(), result.bytes.data() + filled,
                                   static_cast<std::size_t>(result.bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failed(FileReadFault::Unreadable);
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return failed(FileReadFault::TooLarge);
    result.bytes.truncate(filled);
    return result;
}
