// Saving without leaving anything half-done: the new content goes through a
// checked ReplacementFile (checked_files/), so a failure at any point leaves
// the destination as it was.
#pragma once

#include <QByteArray>
#include <QString>

#include "automation.h"
#include "replacement_file.h"

// The form every save failure takes: Cannot write "<path>": <cause>.
AutomationError CannotWrite(const QString &path, const QString &cause);

class DestinationFile {
public:
    // Checks the destination and creates the empty temporary file beside it.
    // Throws AutomationError naming the destination when it cannot be
    // written: no such folder, not a folder, no permission, the destination
    // is a folder, a device or a named pipe, ...
    explicit DestinationFile(const QString &destination);

    // Writes `bytes` as the destination's whole content and renames it over
    // the destination, keeping the permissions of a file it replaces.
    // Throws AutomationError when any step fails.
    void Save(const QByteArray &bytes);

private:
    ReplacementFile file_;
};
