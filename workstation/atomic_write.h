// Whole-file writes that never leave half a file behind.
#pragma once

#include <QByteArray>
#include <QString>

// Writes beside the target, checks every step through the flush to disk, and
// renames over it, so a full disk or a crash leaves the old file (or none)
// rather than a truncated one. Only a regular file (or a link to one) is
// replaced. On failure `error`, when given, receives the reason.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
