// Saving without leaving anything half-done: new content goes to a temporary
// file in the destination's folder and is renamed over the destination only
// once complete, so a failure at any point leaves the destination as it was.
#pragma once

#include <QString>

#include "automation.h"

// The form every save failure takes: Cannot write "<path>": <cause>.
AutomationError CannotWrite(const QString &path, const QString &cause);

class ReplacementFile {
public:
    // Creates the empty temporary file. Throws AutomationError naming the
    // destination when it cannot be written: no such folder, not a folder, no
    // permission, the destination is itself a folder, ...
    explicit ReplacementFile(const QString &destination);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    const QString &TemporaryPath() const { return temporary_; }

    // Puts the temporary file's content on disk and renames it over the
    // destination, keeping the permissions of a file it replaces.
    void Commit();

private:
    QString destination_;
    QString temporary_;
    bool committed_ = false;
};
