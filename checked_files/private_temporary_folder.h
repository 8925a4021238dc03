// A folder in the system's temporary folder that only this user can enter,
// named as our temporaries are (see temporary_names.h), removed with
// everything in it when the object goes.
#pragma once

#include <QString>

class PrivateTemporaryFolder {
public:
    // Creates "<stem>.<pid>.orvanta-tmp-XXXXXX"; check IsValid().
    explicit PrivateTemporaryFolder(const QString &stem);
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder &) = delete;
    PrivateTemporaryFolder &operator=(const PrivateTemporaryFolder &) = delete;

    bool IsValid() const { return !path_.isEmpty(); }
    QString ErrorString() const { return error_; }
    QString Path() const { return path_; }
    QString FilePath(const QString &name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
    QString error_;
};
