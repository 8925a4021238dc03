// The spreadsheet server's workbooks as plain data: sheets, their columns'
// widths and number formats, and cell values. Every change is checked here
// against what a spreadsheet file can hold, so the files written from a
// workbook never need to refuse anything.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace spreadsheet {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxCellText = 32767;
inline constexpr int kMaxSheetName = 31;
inline constexpr int kMaxColumnWidth = 255;
inline constexpr int kMaxNumberFormat = 255;

// Text is kept as text whatever its look ("0012" stays "0012"); an integer
// stays a number.
using CellValue = std::variant<QString, int>;

// A column's settings and its cells by row. A cell has no number format of
// its own: formats are only ever set per column, and setting one reaches the
// cells already written, so each cell's format is its column's.
struct Column {
    std::optional<int> width;  // character units; unset keeps the default
    QString numberFormat;      // empty for "General"
    std::map<int, CellValue> cells;
};

struct Sheet {
    QString name;
    std::map<int, Column> columns;
};

class Workbook {
public:
    // Three empty sheets, "Sheet1" to "Sheet3", as a new workbook has.
    Workbook();

    const std::vector<Sheet> &Sheets() const { return sheets_; }
    int SheetCount() const { return static_cast<int>(sheets_.size()); }

    // Sheets, rows and columns count from 1 here, as the object model does.
    // Every member throws AutomationError for an index out of range or a
    // value the file could not hold, and then changes nothing.
    void CheckSheet(int sheet) const;
    const Sheet &SheetAt(int sheet) const;
    void RenameSheet(int sheet, const QString &name);

    // An empty text empties the cell.
    void SetCell(int sheet, int row, int column, const CellValue &value);
    std::optional<CellValue> CellAt(int sheet, int row, int column) const;

    void SetColumnWidth(int sheet, int column, int width);
    std::optional<int> ColumnWidth(int sheet, int column) const;
    // "General" in any letter case and the empty string both mean General.
    void SetColumnNumberFormat(int sheet, int column, const QString &format);
    QString ColumnNumberFormat(int sheet, int column) const;  // "General" when unset

private:
    std::vector<Sheet> sheets_;
};

void CheckRow(int row);
void CheckColumn(int column);

// Why `name` cannot be the name of sheet `sheet` (from 1) of `book`, or an
// empty string when it can.
QString SheetNameProblem(const Workbook &book, int sheet, const QString &name);

}  // namespace spreadsheet
