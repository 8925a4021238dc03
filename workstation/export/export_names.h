// Names an export derives from what the operator typed or from the tab
// captions of LanguageDesc.ini, made valid so that no caption or box code can
// make an export fail or put a file outside the chosen folder. A name that is
// already valid is kept as it is.
#pragma once

#include <QString>
#include <QStringList>

// A sheet name by the spreadsheet rules: 1 to 31 characters, none of
// [ ] : * ? / \ or control characters (each becomes "_"), no apostrophe at
// either end, characters a file cannot hold replaced (StorableText); empty:
// `fallback`; the same as one of `otherSheets` in any letter case: " (2)",
// " (3)", ... appended.
QString ValidSheetName(const QString &wanted, const QString &fallback, const QStringList &otherSheets);

// The file beside `chosen` for a box: "<chosen without .csv>_<caption>.csv",
// the caption made one plain file name part (a folder separator or a control
// character becomes "_"; empty: `fallback`; shortened so that the file name
// stays within 255 bytes).
QString BoxCsvPath(const QString &chosen, const QString &caption, const QString &fallback);
