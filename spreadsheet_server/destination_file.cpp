#include "destination_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrorText(int error)
{
    return qt_error_string(error);
}

// Leading dot: a leftover from a crash stays out of the user's sight. The
// name is shortened so that the suffix cannot push it past the file system's
// limit when the destination's own name is already long.
QString TemporaryName(const QFileInfo &destination)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".") + destination.fileName().left(64) + QLatin1Char('.');
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return destination.absolutePath() + QLatin1Char('/') + name;
}

}  // namespace

AutomationError CannotWrite(const QString &path, const QString &cause)
{
    return AutomationError(QStringLiteral("Cannot write \"%1\": %2").arg(path, cause));
}

ReplacementFile::ReplacementFile(const QString &destination) : destination_(destination)
{
    if (destination.isEmpty())
        throw CannotWrite(destination, QStringLiteral("no file name was given"));
    const QByteArray target = QFile::encodeName(destination);
    struct stat status {};
    if (::stat(target.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            throw CannotWrite(destination, ErrorText(EISDIR));
        // Replacing by rename would pass over a file's own write protection.
        if (::access(target.constData(), W_OK) != 0)
            throw CannotWrite(destination, ErrorText(errno));
    } else if (errno != ENOENT) {
        throw CannotWrite(destination, ErrorText(errno));
    }
    const QFileInfo info(destination);
    if (info.fileName().isEmpty())
        throw CannotWrite(destination, QStringLiteral("the name ends in a folder separator, not a file name"));

    for (int attempt = 1;; ++attempt) {
        const QString candidate = TemporaryName(info);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary_ = candidate;
            return;
        }
        if (errno != EEXIST || attempt == 100)
            throw CannotWrite(destination, ErrorText(errno));
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_ && !temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
}

void ReplacementFile::Commit()
{
    const QByteArray temporary = QFile::encodeName(temporary_);
    const QByteArray target = QFile::encodeName(destination_);
    const int fd = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CannotWrite(destination_, ErrorText(errno));
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw CannotWrite(destination_, ErrorText(error));
    }
    // The permissions are a courtesy: a file that cannot take them still
    // replaces the old one, with the usual permissions.
    struct stat replaced {};
    if (::stat(target.constData(), &replaced) == 0) {
        const int kept = ::fchmod(fd, replaced.st_mode & 07777);
        static_cast<void>(kept);
    }
    ::close(fd);
    if (::rename(temporary.constData(), target.constData()) != 0)
        throw CannotWrite(destination_, ErrorText(errno));
    committed_ = true;
}
