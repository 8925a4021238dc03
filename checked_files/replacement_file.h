// Replacing a file whole. The new content goes to a temporary file created
// exclusively beside the target; every write, the flush to disk, the close
// and the rename are checked, so that a failure at any point (a full disk, a
// crash, a kill) leaves the old file whole, or no file where there was none.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/types.h>

class ReplacementFile {
public:
    explicit ReplacementFile(const QString &destination);
    // Removes the temporary file unless it was published.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Each step returns false on failure and then leaves the reason in
    // ErrorString(); the steps after a failed one do nothing.

    // Checks the destination and creates the empty temporary file. Only a
    // regular file is ever replaced: a folder, a device, a named pipe or a
    // socket is refused. A symbolic link to a regular file is written
    // through: the file it leads to is replaced and the link stays.
    bool Open();
    bool Write(const QByteArray &bytes);
    // Puts the content on disk and closes the temporary file; it takes the
    // permissions (and, for root, the owner) of the file it replaces.
    bool Finish();
    // Renames the temporary file over the destination and puts the rename on disk.
    bool Publish();
    bool Commit() { return Finish() && Publish(); }

    const QString &Destination() const { return destination_; }
    const QString &TemporaryPath() const { return temporary_; }
    // Why the last step failed, as the system words it ("No space left on device").
    const QString &ErrorString() const { return error_; }

    // Publishes finished files as one: when a rename fails, the files already
    // renamed are put back as they were (as far as the file system lets us).
    // Returns nullptr on success, else the file whose step failed.
    static ReplacementFile *PublishTogether(const std::vector<ReplacementFile *> &files);

private:
    bool Fail(const QString &reason);
    bool FailWithErrno(int error);
    bool CheckTarget();
    bool KeepOldContent();
    void Undo();
    void DropOldContent();

    QString destination_;
    QByteArray target_;     // the file actually replaced: a link's end
    QString temporary_;
    QByteArray backup_;     // a second name of the replaced file during PublishTogether
    QString error_;
    int fd_ = -1;
    bool failed_ = false;
    bool published_ = false;
    bool replacesAFile_ = false;
    mode_t mode_ = 0644;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Writes `bytes` as the whole new content of `path` through a ReplacementFile.
// On failure `error`, when given, receives the reason.
bool ReplaceFileContent(const QString &path, const QByteArray &bytes, QString *error = nullptr);
