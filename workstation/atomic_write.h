// Whole-file writes that never leave half a file behind.
#pragma once

#include <QByteArray>
#include <QString>

// Writes beside the target and renames over it, so a full disk or a crash
// leaves the old file (or none) rather than a truncated one. On failure
// `error`, when given, receives the reason.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
