/*
 * Implements WriteFileAtomically by handing every argument to ReplaceFileContent unchanged.
 */
#include "atomic_write.h"

#include "replacement_file.h"

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return ReplaceFileContent(path, bytes, error);
}
