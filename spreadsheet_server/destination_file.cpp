/*
 * Wraps a destination file so that failing to open, write or commit throws AutomationError naming
 * the path and the file's error text.
 */
#include "destination_file.h"

AutomationError CannotWrite(const QString &path, const QString &cause)
{
    return AutomationError(QStringLiteral("Cannot write \"%1\": %2").arg(path, cause));
}

DestinationFile::DestinationFile(const QString &destination) : file_(destination)
{
    if (!file_.Open())
        throw CannotWrite(destination, file_.ErrorString());
}

void DestinationFile::Save(const QByteArray &bytes)
{
    if (!file_.Write(bytes) || !file_.Commit())
        throw CannotWrite(file_.Destination(), file_.ErrorString());
}
