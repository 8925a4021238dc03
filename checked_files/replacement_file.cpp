#include "replacement_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temporary_names.h"

namespace {

constexpr int kMaximumStemBytes = 96;

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Leading dot: a leftover stays out of the user's sight. The target's name is
// cut so that the whole temporary name stays far below the file system's
// 255-byte limit, never between the halves of a character.
QString TemporaryStem(const QByteArray &targetName)
{
    const QString name = QFile::decodeName(targetName);
    QString stem = QStringLiteral(".");
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        bytes += character.toUtf8().size();
        if (bytes > kMaximumStemBytes)
            break;
        stem += character;
        i += length - 1;
    }
    return stem;
}

bool IsRegularFile(const QByteArray &path, struct stat *status)
{
    return ::lstat(path.constData(), status) == 0 && S_ISREG(status->st_mode);
}

const QString kNotRegular = QStringLiteral("it is not a regular file (a device, a named pipe or a socket), "
                                           "so it is not replaced");

}  // namespace

ReplacementFile::ReplacementFile(const QString &destination) : destination_(destination) {}

ReplacementFile::~ReplacementFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!published_ && !temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
    DropOldContent();
}

bool ReplacementFile::Fail(const QString &reason)
{
    failed_ = true;
    error_ = reason;
    return false;
}

bool ReplacementFile::FailWithErrno(int error)
{
    return Fail(qt_error_string(error));
}

bool ReplacementFile::Open()
{
    if (failed_ || fd_ >= 0 || published_)
        return Fail(error_.isEmpty() ? QStringLiteral("the file was already written") : error_);
    if (destination_.isEmpty())
        return Fail(QStringLiteral("no file name was given"));
    target_ = QFile::encodeName(destination_);
    struct stat status {};
    if (::lstat(target_.constData(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            // Written through to the file the link leads to, never to
            // anything else: the link's own name is not replaced.
            char resolved[PATH_MAX];
            if (::realpath(target_.constData(), resolved) == nullptr) {
                if (errno == ENOENT)
                    return Fail(QStringLiteral("it is a symbolic link to a file that does not exist"));
                return FailWithErrno(errno);
            }
            target_ = QByteArray(resolved);
            if (::stat(target_.constData(), &status) != 0)
                return FailWithErrno(errno);
        }
        if (S_ISDIR(status.st_mode))
            return FailWithErrno(EISDIR);
        if (!S_ISREG(status.st_mode))
            return Fail(kNotRegular);
        // Replacing by rename would pass over a file's own write protection.
        if (::access(target_.constData(), W_OK) != 0)
            return FailWithErrno(errno);
        replacesAFile_ = true;
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
    } else if (errno != ENOENT) {
        return FailWithErrno(errno);
    }
    if (NameOf(target_).isEmpty())
        return Fail(QStringLiteral("the name ends in a folder separator, not a file name"));

    const QByteArray folder = FolderOf(target_);
    for (int attempt = 1;; ++attempt) {
        const QString candidate = QFile::decodeName(folder) + QLatin1Char('/') + TemporaryName(TemporaryStem(NameOf(target_)));
        // O_EXCL and O_NOFOLLOW: never a file or link planted under the name.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            return true;
        }
        if (errno != EEXIST || attempt == 100)
            return FailWithErrno(errno);
    }
}

bool ReplacementFile::Write(const QByteArray &bytes)
{
    if (failed_)
        return false;
    if (fd_ < 0)
        return Fail(QStringLiteral("the file is not open for writing"));
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FailWithErrno(errno);
        }
        if (written == 0)
            return FailWithErrno(ENOSPC);
        data += written;
        left -= written;
    }
    return true;
}

bool ReplacementFile::Finish()
{
    if (failed_)
        return false;
    if (fd_ < 0)
        return Fail(QStringLiteral("the file is not open for writing"));
    // Delayed write errors (a full disk under a buffered write on some file
    // systems) surface here or at close.
    if (::fsync(fd_) != 0)
        return FailWithErrno(errno);
    if (replacesAFile_) {
        // Courtesies: a file that cannot take them still replaces the old one.
        if (::geteuid() == 0)
            static_cast<void>(::fchown(fd_, owner_, group_));
        static_cast<void>(::fchmod(fd_, mode_));
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return FailWithErrno(errno);
    return true;
}

// The target may have been swapped since Open(); only a regular file, or
// nothing, is ever replaced.
bool ReplacementFile::CheckTarget()
{
    struct stat status {};
    if (IsRegularFile(target_, &status))
        return true;
    if (::lstat(target_.constData(), &status) != 0 && errno == ENOENT)
        return true;
    return S_ISDIR(status.st_mode) ? FailWithErrno(EISDIR) : Fail(kNotRegular);
}

bool ReplacementFile::Publish()
{
    if (failed_)
        return false;
    if (fd_ >= 0 || temporary_.isEmpty() || published_)
        return Fail(QStringLiteral("the file is not finished"));
    if (!CheckTarget())
        return false;
    if (::rename(QFile::encodeName(temporary_).constData(), target_.constData()) != 0)
        return FailWithErrno(errno);
    published_ = true;
    const int folder = ::open(FolderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return FailWithErrno(errno);
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL;  // EINVAL: not supported there
    const int error = errno;
    ::close(folder);
    return synced || FailWithErrno(error);
}

bool ReplacementFile::KeepOldContent()
{
    struct stat status {};
    if (!replacesAFile_ || !IsRegularFile(target_, &status))
        return true;
    const QByteArray candidate = FolderOf(target_) + '/' + QFile::encodeName(TemporaryName(TemporaryStem(NameOf(target_))));
    // A second name for the old file; without one (a file system without
    // hard links) it cannot be put back, which is all that is lost.
    if (::link(target_.constData(), candidate.constData()) == 0)
        backup_ = candidate;
    return true;
}

void ReplacementFile::Undo()
{
    if (!published_)
        return;
    if (!backup_.isEmpty()) {
        if (::rename(backup_.constData(), target_.constData()) == 0)
            backup_.clear();
    } else if (!replacesAFile_) {
        ::unlink(target_.constData());
    }
    published_ = false;
    temporary_.clear();
}

void ReplacementFile::DropOldContent()
{
    if (!backup_.isEmpty())
        ::unlink(backup_.constData());
    backup_.clear();
}

ReplacementFile *ReplacementFile::PublishTogether(const std::vector<ReplacementFile *> &files)
{
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->KeepOldContent() && files[i]->Publish())
            continue;
        for (size_t j = i + 1; j-- > 0;)
            files[j]->Undo();
        for (ReplacementFile *file : files)
            file->DropOldContent();
        return files[i];
    }
    for (ReplacementFile *file : files)
        file->DropOldContent();
    return nullptr;
}

bool ReplaceFileContent(const QString &path, const QByteArray &bytes, QString *error)
{
    ReplacementFile file(path);
    const bool written = file.Open() && file.Write(bytes) && file.Commit();
    if (!written && error != nullptr)
        *error = file.ErrorString();
    return written;
}
