// The comma-separated lines of one box: its grid row by row, each line
// followed by the box information (captions on the header line, the edit
// texts on every other line). Every field ends with ",", so every line does.
#pragma once

#include <QByteArray>
#include <QString>

#include "export_data.h"

// A field as written: a field that begins with "=", "+", "-", "@", a tab or
// a carriage return gets a leading "'", so that a spreadsheet shows it as
// text instead of running it as a formula; a field with a comma, a quotation
// mark or a line break is quoted, its quotation marks doubled, so that it
// cannot shift the columns of its line; every other field is written as it is.
QString CsvField(const QString &text);
// UTF-8 with CR LF line ends.
QByteArray CsvLines(const GridText &grid, const BoxInformation &information);
