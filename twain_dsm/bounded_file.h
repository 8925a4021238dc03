// Reads a whole regular file into memory without ever blocking on something
// that is not one: a FIFO, a device or a directory is refused at once (a
// FIFO would otherwise hang open() until a writer appears), and no more than
// a given number of bytes is read.
#pragma once

#include <QByteArray>
#include <QString>

enum class FileReadFault { None, Missing, NotRegularFile, Unreadable, TooLarge };

struct FileBytes {
    QByteArray bytes;
    FileReadFault fault = FileReadFault::None;
};

FileBytes ReadRegularFile(const QString &path, qint64 maxBytes);
