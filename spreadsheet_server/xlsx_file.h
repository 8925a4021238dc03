// Workbooks written as Office Open XML (.xlsx) files.
#pragma once

#include <QString>

#include "spreadsheet_model.h"

// Writes `book` to the file `path`, created or truncated. Failures throw
// AutomationError naming `shownPath` (the name the caller asked for), and
// may leave part of a file at `path`.
void WriteXlsxContent(const spreadsheet::Workbook &book, const QString &path, const QString &shownPath);

// The whole content of a file this server has just written to `path`;
// failures throw AutomationError naming `shownPath`.
QByteArray ReadWrittenFile(const QString &path, const QString &shownPath);

// Saves `book` as an .xlsx file under `destination`, whatever its extension,
// replacing an existing file only once the new one is complete.
void SaveXlsxFile(const spreadsheet::Workbook &book, const QString &destination);
