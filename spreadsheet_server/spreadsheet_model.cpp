/*
 * Implements the workbook model's checks and storage. Each setter validates the sheet, row and
 * column indexes and the value against file limits before it touches sheets_, so a failing call
 * leaves the workbook as it was. Cells and column settings live in a per-sheet map of columns, and
 * entries are created by the first write that needs them, so reads of untouched places return
 * nothing or defaults. FirstUnstorable screens text for characters XML cannot carry; names and
 * number formats are also screened for control characters.
 */
#include "spreadsheet_model.h"

#include "automation.h"

namespace spreadsheet {
namespace {

// Characters an XML document cannot carry in any escaped form: half of a
// surrogate pair on its own (it would reach the file as "?"), U+FFFE, U+FFFF.
// Control characters are left to the callers: cell text may hold them (the
// file writer escapes them), names and format codes may not.
qsizetype FirstUnstorable(const QString &text)
{
    // Walks UTF-16 code units and skips a valid high-low pair as one character, so only lone
    // halves are flagged. Example: "a", then U+D800, then "b" gives 1, while "a" followed by a
    // complete pair gives -1.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return i;
    }
    return -1;
}

bool HasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        // Any code unit below 0x20 counts, including tab, line feed and carriage return; 0x7F does
        // not.
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

const Column *FindColumn(const Sheet &sheet, int column)
{
    const auto found = sheet.columns.find(column);
    // Points into the map, so it stays usable only while that sheet's columns map is not changed.
    return found == sheet.columns.end() ? nullptr : &found->second;
}

}  // namespace

void CheckRow(int row)
{
    if (row < 1 || row > kMaxRows)
        throw AutomationError(
            QStringLiteral("Row %1 is out of range: rows are numbered 1 to %2").arg(row).arg(kMaxRows));
}

void CheckColumn(int column)
{
    if (column < 1 || column > kMaxColumns)
        throw AutomationError(
            QStringLiteral("Column %1 is out of range: columns are numbered 1 to %2").arg(column).arg(kMaxColumns));
}

Workbook::Workbook()
{
    // Names are numbered from 1: Sheet1, Sheet2, Sheet3.
    for (int i = 1; i <= 3; ++i)
        sheets_.push_back(Sheet{QStringLiteral("Sheet%1").arg(i), {}});
}

void Workbook::CheckSheet(int sheet) const
{
    if (sheet < 1 || sheet > SheetCount())
        throw AutomationError(
            QStringLiteral("There is no sheet %1: the workbook has %2 sheets").arg(sheet).arg(SheetCount()));
}

const Sheet &Workbook::SheetAt(int sheet) const
{
    CheckSheet(sheet);
    // Turns the index that counts from 1 into a vector position: sheet 1 is sheets_[0].
    return sheets_[static_cast<size_t>(sheet - 1)];
}

QString SheetNameProblem(const Workbook &book, int sheet, const QString &name)
{
    // The length counts UTF-16 code units, so a character outside the BMP uses two of the 31.
    if (name.isEmpty() || name.size() > kMaxSheetName)
        return QStringLiteral("sheet names have 1 to %1 characters").arg(kMaxSheetName);
    for (const QChar c : name) {
        if (QStringView(u"[]:*?/\\").contains(c))
            return QStringLiteral("sheet names may not contain [ ] : * ? / \\");
    }
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("sheet names may not begin or end with an apostrophe");
    if (HasControlCharacter(name))
        return QStringLiteral("sheet names may not contain control characters");
    // Control characters are tested before unstorable ones, so a name with both gets the
    // control-character message.
    if (FirstUnstorable(name) >= 0)
        return QStringLiteral("it contains a character that cannot be stored in a file");
    // Compares in any letter case against every other sheet and skips the sheet being renamed.
    // Renaming Sheet1 to "SHEET1" is therefore allowed, while renaming Sheet2 to "sheet1" is not.
    for (int other = 1; other <= book.SheetCount(); ++other) {
        const QString &taken = book.Sheets()[static_cast<size_t>(other - 1)].name;
        if (other != sheet && taken.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("the workbook already has a sheet named \"%1\"").arg(taken);
    }
    return {};
}

void Workbook::RenameSheet(int sheet, const QString &name)
{
    // CheckSheet must come first: SheetNameProblem uses sheet only to skip one comparison, so it
    // would accept an index out of range.
    CheckSheet(sheet);
    const QString problem = SheetNameProblem(*this, sheet, name);
    if (!problem.isEmpty())
        throw AutomationError(QStringLiteral("Sheet name \"%1\" is not allowed: %2").arg(name, problem));
    sheets_[static_cast<size_t>(sheet - 1)].name = name;
}

void Workbook::SetCell(int sheet, int row, int column, const CellValue &value)
{
    CheckSheet(sheet);
    CheckRow(row);
    CheckColumn(column);
    Sheet &target = sheets_[static_cast<size_t>(sheet - 1)];
    if (const QString *text = std::get_if<QString>(&value)) {
        // The size counts UTF-16 code units, so the 32767 limit applies to those, not to
        // characters.
        if (text->size() > kMaxCellText)
            throw AutomationError(QStringLiteral("A cell holds at most %1 characters; the text has %2")
                                      .arg(kMaxCellText)
                                      .arg(text->size()));
        const qsizetype bad = FirstUnstorable(*text);
        if (bad >= 0)
            throw AutomationError(
                QStringLiteral("The cell text has a character that cannot be stored in a file "
                               "(U+%1 at position %2)")
                    .arg(QString::number(text->at(bad).unicode(), 16).toUpper().rightJustified(4, u'0'))
                    .arg(bad + 1));
        // Empty text removes the cell rather than storing an empty string, so CellAt then reports
        // no value. The column entry stays and keeps its width and format.
        if (text->isEmpty()) {
            const auto found = target.columns.find(column);
            if (found != target.columns.end())
                found->second.cells.erase(row);
            return;
        }
    }
    // operator[] creates the column entry on the first write to it; an int value skips every text
    // check.
    target.columns[column].cells[row] = value;
}

std::optional<CellValue> Workbook::CellAt(int sheet, int row, int column) const
{
    // Unlike SetCell, this checks row and column before the sheet, so a call with several bad
    // indexes reports the row first.
    CheckRow(row);
    CheckColumn(column);
    const Column *found = FindColumn(SheetAt(sheet), column);
    if (found == nullptr)
        return std::nullopt;
    const auto cell = found->cells.find(row);
    if (cell == found->cells.end())
        return std::nullopt;
    return cell->second;
}

void Workbook::SetColumnWidth(int sheet, int column, int width)
{
    CheckSheet(sheet);
    CheckColumn(column);
    if (width < 0 || width > kMaxColumnWidth)
        throw AutomationError(QStringLiteral("Column width %1 is out of range: widths are 0 to %2 characters")
                                  .arg(width)
                                  .arg(kMaxColumnWidth));
    // Width 0 is stored as a value, which is distinct from an unset width.
    sheets_[static_cast<size_t>(sheet - 1)].columns[column].width = width;
}

std::optional<int> Workbook::ColumnWidth(int sheet, int column) const
{
    CheckColumn(column);
    const Column *found = FindColumn(SheetAt(sheet), column);
    // Unset when the column has no entry or its width was never set; callers supply the default.
    return found == nullptr ? std::nullopt : found->width;
}

void Workbook::SetColumnNumberFormat(int sheet, int column, const QString &format)
{
    CheckSheet(sheet);
    CheckColumn(column);
    QString problem;
    // An empty format passes every check and is stored empty, which means General.
    if (format.size() > kMaxNumberFormat)
        problem = QStringLiteral("a number format has at most %1 characters").arg(kMaxNumberFormat);
    else if (HasControlCharacter(format))
        problem = QStringLiteral("number formats may not contain control characters");
    else if (FirstUnstorable(format) >= 0)
        problem = QStringLiteral("it contains a character that cannot be stored in a file");
    if (!problem.isEmpty())
        throw AutomationError(QStringLiteral("Number format \"%1\" is not allowed: %2").arg(format, problem));
    // "general" in any letter case is stored empty, so ColumnNumberFormat later returns the
    // spelling "General".
    const bool general = format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    sheets_[static_cast<size_t>(sheet - 1)].columns[column].numberFormat = general ? QString() : format;
}

QString Workbook::ColumnNumberFormat(int sheet, int column) const
{
    CheckColumn(column);
    const Column *found = FindColumn(SheetAt(sheet), column);
    if (found == nullptr || found->numberFormat.isEmpty())
        return QStringLiteral("General");
    return found->numberFormat;
}

}  // namespace spreadsheet
