// Workbooks written as Excel 97-2003 (.xls) files, converted by LibreOffice
// from the .xlsx this server writes itself.
#pragma once

#include <QString>

#include "spreadsheet_model.h"

// Saves `book` as an .xls file under `destination`, replacing an existing
// file only once the new one is complete. Throws AutomationError when
// LibreOffice (soffice, looked up in PATH) is missing or fails, and when the
// workbook uses rows or columns beyond what the format holds.
void SaveXlsFile(const spreadsheet::Workbook &book, const QString &destination);
